#include "kits/fps_controller.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {

void FpsController::Jump() { jumpRequested_ = true; }

void FpsController::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;
    engine::Input& in = world().input();
    if (in.getKeyDown("space")) Jump();

    transform().rotate({0, 1, 0}, in.getAxis("Mouse X") * lookSpeed * dt, engine::Space::World);
    if (engine::GameObject* e = eye.get()) {
        pitch_ = std::clamp(pitch_ - in.getAxis("Mouse Y") * lookSpeed * dt, -maxPitch, maxPitch);
        e->transform().setLocalEulerAngles({pitch_, 0, 0});
    }

    auto* body = gameObject().getComponent<engine::CharacterController>();
    if (!body) return;
    glm::vec3 forward = transform().forward(), right = transform().right();
    forward.y = right.y = 0;
    glm::vec3 walk = right * in.getAxis("Horizontal") + forward * in.getAxis("Vertical");
    if (glm::length(walk) > 1) walk = glm::normalize(walk);

    if (body->isGrounded()) {
        verticalSpeed_ = jumpRequested_ ? jumpSpeed : -1.0f;
    }
    jumpRequested_ = false;
    verticalSpeed_ += engine::Physics::gravity.y * dt;
    body->move(walk * walkSpeed * dt + glm::vec3(0, verticalSpeed_ * dt, 0));
}

}  // namespace kits
