#pragma once
// A deadly volume: the player entering it loses the level. Anything else may pass.
#include "platform/engine/component.h"

class gameover : public engine::Component {
  public:
    void onTriggerEnter(engine::Collider& other) override;
};
