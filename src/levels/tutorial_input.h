#pragma once
// Hands the tutorial what is not a button press: walking (the "Horizontal" and "Vertical" axes),
// looking round ("Mouse X") and the keys that stand for the buttons of its steps (space, q, f,
// h, g), each only while its control is shown.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

class Tutorial;

class TutorialInput : public engine::Component {
  public:
    engine::Handle<Tutorial> tutorial;

    void update() override;
};
