#pragma once
// A hitscan gun: each shot is a ray from the eye, at most one shot per fire interval of game time,
// taken from the magazine. An empty magazine is refilled from a spare one over the reload time.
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
    int magazines = 8;  // spare full magazines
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
    // Starts refilling the magazine; false when it is full, a reload is running or no spare
    // magazine is left.
    bool reload();
    bool reloading() const;
    // 0 to 1 through a running reload, 1 when none runs.
    float reloadProgress() const;
    void cancelReload() { reloadDoneAt_ = -1; }

  private:
    // Completes a reload whose time has passed.
    void settle();
    double readyAt_ = 0;
    double reloadDoneAt_ = -1;
};

}  // namespace kits
