#pragma once
// The off-hand grenade: each throw takes one of `ammo` and sends a live grenade flying from just
// ahead of the thrower's body.
#include "kits/grenade.h"
#include "kits/weapon.h"

namespace engine {
class Transform;
}

namespace kits {

class GrenadeWeapon : public Weapon {
  public:
    float throwSpeed = 14;
    float liftSpeed = 4;
    float fuse = Grenade::kFuse;
    float radius = Grenade::kRadius;
    float damage = 150.0f;

    // Throws from the eye when a grenade is left; returns whether one was thrown.
    bool throwFrom(const engine::Transform& eye);
};

}  // namespace kits
