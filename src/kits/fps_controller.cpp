/*
 * Turns each frame's input into a turn of the body, a tilt of the eye and one move of the
 * CharacterController. Jump, Run and Crouch only record a wish or switch a state, so buttons and
 * keys share them, and update applies the result when it moves the body. Vertical speed carries
 * over between frames: gravity adds to it, standing on the ground resets it and a ladder zeroes
 * it. start must run before the first Crouch, as it stores the eye height that crouching is
 * measured from.
 */
#include "kits/fps_controller.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "kits/control_keys.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"

namespace kits {
namespace {

// How far in front of a ladder's rungs a body may stand to climb it.
constexpr float kLadderReach = 0.35f;

}  // namespace

void FpsController::Jump() { jumpRequested_ = true; }

void FpsController::Run() { runToggled_ = !runToggled_; }

void FpsController::Crouch() {
    crouching_ = !crouching_;
    if (engine::GameObject* e = eye.get()) {
        glm::vec3 p = e->transform().localPosition;
        // Worked out from the stored standing height, not the current one, so repeated toggling
        // cannot make the eye drift.
        p.y = eyeHeight_ - (crouching_ ? crouchDrop : 0.0f);
        e->transform().localPosition = p;
    }
}

float FpsController::currentSpeed() const {
    float s = walkSpeed;
    // Crouching wins over running: with the defaults it gives 2.5 units a second even while run is
    // on, against 8.5 for running upright.
    if (crouching_)
        s *= crouchFactor;
    else if (running())
        s *= runFactor;
    return s;
}

void FpsController::start() {
    if (engine::GameObject* e = eye.get()) eyeHeight_ = e->transform().localPosition.y;
}

float FpsController::ladderAhead(const engine::CharacterController& body,
                                 const glm::vec3& walk) const {
    const engine::Bounds b = body.bounds();
    const glm::vec3 feet{(b.min.x + b.max.x) / 2, b.min.y, (b.min.z + b.max.z) / 2};
    for (const engine::NavLink* l : world().findObjectsOfType<engine::NavLink>()) {
        if (l->destroyed() || !l->link.ladder || !l->gameObject().activeInHierarchy()) continue;
        const glm::vec3 at = *l->link.ladder;
        glm::vec3 wall = l->link.to - l->link.from;  // from its foot towards the wall
        wall.y = 0;
        if (glm::length(wall) < 1e-4f) continue;
        wall = glm::normalize(wall);
        const glm::vec2 off{feet.x - at.x, feet.z - at.z};
        // In front of its rungs, between its foot and a little over its top.
        if (glm::length(off) > body.radius + kLadderReach || feet.y < at.y - 0.1f ||
            feet.y > l->link.to.y + 0.05f)
            continue;
        // The walk's length counts as well as its angle: a full push straight in gives 1, a half
        // push 0.5. At 0.3 or less the body walks past the ladder without being caught by it.
        const float into = glm::dot(walk, wall);
        if (into > 0.3f) return into;
    }
    return 0;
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
    // Only longer vectors are cut, so a diagonal of 1.41 is no faster than straight ahead while a
    // half-pushed axis still walks at half speed.
    if (glm::length(walk) > 1) walk = glm::normalize(walk);
    moving_ = glm::length(walk) > 0.05f;

    if (body->isGrounded()) {
        // Resetting to a small downward speed keeps the body pressed to the ground and stops
        // gravity from piling up while it stands.
        verticalSpeed_ = jumpRequested_ ? jumpSpeed : -1.0f;
    }
    // Cleared in the air too, so a press in mid-jump is not saved up for the landing.
    jumpRequested_ = false;
    // Walking into a ladder climbs it; letting go drops off it.
    if (float into = ladderAhead(*body, walk); into > 0) {
        // Whoever leaves the ladder starts falling from rest.
        verticalSpeed_ = 0;
        body->move(walk * currentSpeed() * dt + glm::vec3(0, climbSpeed * into * dt, 0));
        return;
    }
    verticalSpeed_ += engine::Physics::gravity.y * dt;
    body->move(walk * currentSpeed() * dt + glm::vec3(0, verticalSpeed_ * dt, 0));
}

}  // namespace kits
