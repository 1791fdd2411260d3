#include "gameplay/player_follower.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace {
// Closer than this the character stops walking.
constexpr float kStopDistance = 3;
// Within this distance a character that is not walking counts as arrived.
constexpr float kArriveDistance = 5;
// How fast the character turns towards its target, per second of physics time.
constexpr float kTurnRate = 10;
}  // namespace

void PlayerFollower::start() {
    controller = engine::handle(gameObject().getComponent<engine::CharacterController>());
    animation = engine::handle(gameObject().getComponent<AnimationPlayer>());
    play(Idle, WrapMode::Loop);
}

void PlayerFollower::fixedUpdate() {
    const glm::vec3 target = targetPlayer->transform().position();
    const float d = glm::distance(target, transform().position());
    std::ostringstream line;
    line << "Distance: " << d;
    engine::Log::info(line.str());

    if (d > kStopDistance && d <= static_cast<float>(followRange) && !isNear) {
        walk(target, world().clock().fixedDeltaTime());
    } else if (d <= kArriveDistance) {
        isNear = true;
        play(Idle, WrapMode::Once);
    }
}

void PlayerFollower::walk(const glm::vec3& target, float dt) {
    const glm::vec3 own = transform().position();
    const glm::vec3 look{target.x - own.x, 0, target.z - own.z};
    // A target straight above or below gives no heading: keep the current one.
    if (glm::length(look) > 1e-6f) {
        const glm::quat wanted = glm::quatLookAtLH(glm::normalize(look), glm::vec3(0, 1, 0));
        transform().setRotation(
            glm::slerp(transform().rotation(), wanted, std::clamp(kTurnRate * dt, 0.0f, 1.0f)));
    }
    engine::Log::info("InSide Outer IF");
    if (controller->isGrounded()) {
        engine::Log::info("Inside Inner IF");
        moveDirection = transform().rotation() * glm::vec3(0, 0, 10) * maxForwardSpeed;
    }
    moveDirection.y -= gravity * dt;
    controller->move(moveDirection * dt);
    play(Walk, WrapMode::Once);
}

void PlayerFollower::play(const AnimationClip& clip, WrapMode mode) {
    animation->clip = clip;
    animation->wrapMode = mode;
    animation->play();
}
