#include "gameplay/wheel_mover.h"

#include "platform/engine/transform.h"

void WheelMover::update() {
    // Each turn is about the axis as the previous one left it.
    const float angle = direction * turnSpeed;
    if (X) transform().rotate({1, 0, 0}, angle);
    if (Y) transform().rotate({0, 1, 0}, angle);
    if (Z) transform().rotate({0, 0, 1}, angle);
}
