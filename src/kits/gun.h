#pragma once
// A hitscan gun: each shot is a ray from the eye, at most one shot per fire interval of game time.
#include <optional>

#include "kits/weapon.h"
#include "platform/physics/physics.h"

namespace kits {

class Gun : public Weapon {
  public:
    float damage = 25;
    float range = 120;
    float fireInterval = 0.15f;
    // Shots that have left this gun, hit or miss, for a view that shows each one.
    long shotsFired = 0;

    // Fires if the gun is ready: `fired` tells whether a shot left, the result what it hit.
    std::optional<engine::RaycastHit> shoot(const engine::Transform& eye,
                                            const engine::GameObject* shooter, bool& fired);

  private:
    double readyAt_ = 0;
};

}  // namespace kits
