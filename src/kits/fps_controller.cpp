#include "kits/fps_controller.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "kits/control_keys.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {

void FpsController::Jump() { jumpRequested_ = true; }

void FpsController::Run() { runToggled_ = !runToggled_; }

void FpsController::Crouch() {
    crouching_ = !crouching_;
    if (engine::GameObject* e = eye.get()) {
        glm::vec3 p = e->transform().localPosition;
        p.y = eyeHeight_ - (crouching_ ? crouchDrop : 0.0f);
        e->transform().localPosition = p;
    }
}

float FpsController::currentSpeed() const {
    float s = walkSpeed;
    if (crouching_)
        s *= crouchFactor;
    else if (running())
        s *= runFactor;
    return s;
}

void FpsController::start() {
    if (engine::GameObject* e = eye.get()) eyeHeight_ = e->transform().localPosition.y;
}

void FpsController::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;
    engine::Input& in = world().input();
    if (in.getKeyDown("space") && keyAllowed(*this, "Jump")) Jump();
    if (in.getKeyDown("c") && keyAllowed(*this, "Crouch")) Crouch();
    runHeld_ = in.getKey("left shift") && keyAllowed(*this, "Run");

    const float look = lookSpeed * lookScale * dt;
    transform().rotate({0, 1, 0}, in.getAxis("Mouse X") * look, engine::Space::World);
    if (engine::GameObject* e = eye.get()) {
        const float up = in.getAxis("Mouse Y") * look * (invertY ? -1.0f : 1.0f);
        pitch_ = std::clamp(pitch_ - up, -maxPitch, maxPitch);
        e->transform().setLocalEulerAngles({pitch_, 0, 0});
    }

    auto* body = gameObject().getComponent<engine::CharacterController>();
    if (!body) return;
    glm::vec3 forward = transform().forward(), right = transform().right();
    forward.y = right.y = 0;
    glm::vec3 walk{0.0f};
    if (keyAllowed(*this, "Movement"))
        walk = right * in.getAxis("Horizontal") + forward * in.getAxis("Vertical");
    if (glm::length(walk) > 1) walk = glm::normalize(walk);
    moving_ = glm::length(walk) > 0.05f;

    if (body->isGrounded()) {
        verticalSpeed_ = jumpRequested_ ? jumpSpeed : -1.0f;
    }
    jumpRequested_ = false;
    verticalSpeed_ += engine::Physics::gravity.y * dt;
    body->move(walk * currentSpeed() * dt + glm::vec3(0, verticalSpeed_ * dt, 0));
}

}  // namespace kits
