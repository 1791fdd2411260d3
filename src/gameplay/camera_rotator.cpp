/*
 * Each frame, either sets the heading from the summed swipes, dropping any idle turn, or adds a
 * frame's share of idle spin.
 */
#include "gameplay/camera_rotator.h"

#include "platform/engine/transform.h"
#include "platform/engine/world.h"

void CameraRotator::update() {
    const float swipe = world().input().getAxis("Mouse X");
    if (swipe != 0) {
        yaw += swipe * speedTouch;
        transform().setEulerAngles({0, -yaw, 0});
    } else {
        transform().rotate({0, 1, 0}, speedRotator * world().clock().deltaTime());
    }
}
