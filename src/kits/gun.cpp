#include "kits/gun.h"

#include "platform/engine/world.h"

namespace kits {

std::optional<engine::RaycastHit> Gun::shoot(const engine::Transform& eye,
                                             const engine::GameObject* shooter, bool& fired) {
    double now = world().clock().time();
    fired = now >= readyAt_;
    if (!fired) return std::nullopt;
    readyAt_ = now + fireInterval;
    ++shotsFired;
    return engine::Physics::raycast(world(), eye.position(), eye.forward(), range, shooter);
}

}  // namespace kits
