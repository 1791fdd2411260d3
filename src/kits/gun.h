#pragma once
// A hitscan gun: each shot is a ray from the eye, at most one shot per fire interval of game time,
// taken from the magazine. A reload tops the magazine up from the reserve of rounds over the
// reload time, and ends by itself when that time is up.
#include <optional>

#include "kits/weapon.h"
#include "platform/physics/physics.h"

namespace kits {

class Gun : public Weapon {
  public:
    float damage = 25;
    float range = 120;
    float fireInterval = 0.15f;
    int magazineSize = 30;
    int rounds = 30;    // left in the magazine
    int reserve = 240;  // spare rounds; below 0, without end
    float reloadTime = 1.2f;
    float zoomFieldOfView = 40;  // the view's angle while zoomed
    bool scope = false;          // zooming looks through a scope
    bool droppable = true;       // a rented gun; the free one stays in hand
    // Put down by the player: not selectable until picked up again, whatever the rental says.
    bool dropped = false;
    // Shots that have left this gun, hit or miss, for a view that shows each one.
    long shotsFired = 0;

    // Selectable: rented (or free) and in hand.
    bool usable() const { return haveWeapon && !dropped; }
    // Fires if the gun is ready: `fired` tells whether a shot left, the result what it hit.
    // `spreadDegrees` scatters the shot round the eye's forward direction.
    std::optional<engine::RaycastHit> shoot(const engine::Transform& eye,
                                            const engine::GameObject* shooter, bool& fired,
                                            float spreadDegrees = 0);
    // Starts topping the magazine up; false when it is full, a reload is running or the reserve
    // is empty.
    bool reload();
    bool reloading() const;
    // 0 to 1 through a running reload, 1 when none runs.
    float reloadProgress() const;
    void cancelReload() { reloadDoneAt_ = -1; }
    // Completes a reload whose time has passed: what the magazine lacks comes from the reserve.
    void settle();

    void update() override { settle(); }

  private:
    double readyAt_ = 0;
    double reloadDoneAt_ = -1;
};

}  // namespace kits
