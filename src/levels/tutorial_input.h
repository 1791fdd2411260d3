#pragma once
// Hands the tutorial the two controls that are not buttons: walking (the "Horizontal" and
// "Vertical" axes) and looking round ("Mouse X").
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

class Tutorial;

class TutorialInput : public engine::Component {
  public:
    engine::Handle<Tutorial> tutorial;

    void update() override;
};
