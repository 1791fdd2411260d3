#pragma once
// Hides the play screen's auto-fire switch and switches it off when the scene starts.
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/widgets.h"

class AutoFireBtn : public engine::Component {
  public:
    engine::Handle<engine::Toggle> autoFire;

    void start() override;
};
