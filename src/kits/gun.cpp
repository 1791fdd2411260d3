/*
 * Keeps a gun's rounds, reserve and timing by comparing the world clock with stored times. A
 * reload only sets its finishing time; settle moves the rounds across once that has passed, and
 * both reload and shoot call it first so their checks see the current count. shoot casts the ray
 * but deals no damage itself.
 */
#include "kits/gun.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace kits {

void Gun::settle() {
    if (reloadDoneAt_ < 0 || world().clock().time() < reloadDoneAt_) return;
    reloadDoneAt_ = -1;
    const int lacking = std::max(magazineSize - rounds, 0);
    // A negative reserve never runs out. Otherwise, with a magazine of 30, 10 rounds left and 5 in
    // reserve, 5 move and the gun holds 15.
    const int moved = reserve < 0 ? lacking : std::min(lacking, reserve);
    rounds += moved;
    if (reserve > 0) reserve -= moved;
}

bool Gun::reload() {
    settle();
    if (reloadDoneAt_ >= 0 || rounds >= magazineSize || reserve == 0) return false;
    reloadDoneAt_ = world().clock().time() + reloadTime;
    return true;
}

bool Gun::reloading() const { return reloadDoneAt_ >= 0 && world().clock().time() < reloadDoneAt_; }

float Gun::reloadProgress() const {
    if (!reloading() || reloadTime <= 0) return 1;
    return std::clamp(1.0f - float(reloadDoneAt_ - world().clock().time()) / reloadTime, 0.0f,
                      1.0f);
}

std::optional<engine::RaycastHit> Gun::shoot(const engine::Transform& eye,
                                             const engine::GameObject* shooter, bool& fired,
                                             float spreadDegrees) {
    settle();
    double now = world().clock().time();
    // Tells a shot that hit nothing from no shot at all, as both return nullopt.
    fired = false;
    if (reloading() || now < readyAt_) return std::nullopt;
    if (rounds <= 0) {
        reload();  // an empty gun reloads by itself when fired
        return std::nullopt;
    }
    fired = true;
    --rounds;
    readyAt_ = now + fireInterval;
    ++shotsFired;
    glm::vec3 dir = eye.forward();
    if (spreadDegrees > 0) {
        // The square root spreads shots evenly over the circle instead of crowding its centre.
        float off = std::tan(glm::radians(spreadDegrees)) * std::sqrt(engine::Random::value());
        float turn = engine::Random::value() * 6.2831853f;
        dir =
            glm::normalize(dir + (eye.right() * std::cos(turn) + eye.up() * std::sin(turn)) * off);
    }
    return engine::Physics::raycast(world(), eye.position(), dir, range, shooter);
}

}  // namespace kits
