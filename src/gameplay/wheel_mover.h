#pragma once
// Spins its object (a wheel, a fan) about its own axes by a fixed angle every frame.
#include "platform/engine/component.h"

class WheelMover : public engine::Component {
  public:
    float turnSpeed = 10;  // degrees per frame
    float direction = 1;   // -1 turns the other way
    bool X = false;
    bool Y = false;
    bool Z = false;

    void update() override;
};
