#pragma once
// Hides the play screen's auto-fire switch and switches it off when the scene starts.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class AutoFireBtn : public engine::Component {
  public:
    engine::Handle<engine::Toggle> autoFire;

    void start() override;
};
