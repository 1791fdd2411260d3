#pragma once
// The player's arsenal: the guns in switching order and the off-hand grenade. Buttons call Fire,
// GunChange and Gernade; on a keyboard f (held) fires, q changes the gun and g throws.
#include <vector>

#include "kits/grenade_weapon.h"
#include "kits/gun.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

namespace kits {

class PlayerWeapons : public engine::Component {
  public:
    std::vector<engine::Handle<Gun>> guns;  // each on its own object, shown while selected
    engine::Handle<GrenadeWeapon> grenade;
    engine::Handle<engine::GameObject> eye;  // shots and throws leave from here
    engine::Handle<engine::Text> weaponText;
    // Raised for each shot whose ray hit a collider, before the damage is dealt.
    engine::Event<> onShotHit;
    // Raised when a throw is released.
    engine::Event<> onGrenadeThrown;

    void Fire();
    void GunChange();
    void Gernade();
    Gun* currentGun() const;

    void start() override;
    void update() override;

  private:
    // Nothing is fired or thrown while the game is frozen.
    bool frozen() const;
    void select(std::size_t index);
    std::size_t current_ = 0;
};

}  // namespace kits
