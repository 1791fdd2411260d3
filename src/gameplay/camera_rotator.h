#pragma once
// Turns its object about the vertical axis: a slow spin of its own, or the player's horizontal
// swipes when there are any.
#include "platform/engine/component.h"

class CameraRotator : public engine::Component {
  public:
    float speedRotator = 0;  // idle spin, degrees per second
    float speedTouch = 2;    // degrees of turn per unit of the swipe axis

    void update() override;

  private:
    // The heading the swipes have built up; the idle spin leaves it alone, so a new swipe
    // carries on from where the last one ended.
    float yaw = 0;
};
