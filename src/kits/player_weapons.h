#pragma once
// The player's arsenal: the guns in switching order and the off-hand grenade. Buttons call Fire,
// GunChange, Gernade, Zoom, Reload, GunPickup and GunDrop; on a keyboard f (held) fires, q
// changes the gun, g throws, z zooms, r reloads, e picks up and x drops. A key works only while
// its control is shown (see ControlKeys).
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
    engine::Handle<engine::GameObject> eye;  // shots and throws leave from here; may hold a Camera
    engine::Handle<engine::Text> weaponText;
    engine::Handle<engine::Text> ammoText;  // "rounds / spare rounds", or "reloading"
    // Raised for each shot whose ray hit a collider, before the damage is dealt.
    engine::Event<> onShotHit;
    // Raised when a throw is released.
    engine::Event<> onGrenadeThrown;

    void Fire();
    void GunChange();
    void Gernade();
    // Narrows the view while held in; a gun with a scope looks through it.
    void Zoom();
    void Reload();
    // Takes the nearest gun lying within reach.
    void GunPickup();
    // Throws the gun in hand down, when it is a rented one and another gun is left to hold.
    void GunDrop();
    Gun* currentGun() const;
    // Puts the guns away for a level played without them: none is held, fires or is shown, the
    // texts show no gun and no rounds, and the gun's controls are hidden. The grenade stays.
    void disarm();
    bool armed() const { return armed_; }

    bool zoomed() const { return zoomed_; }
    // Zoomed with a scoped gun: the view shows the scope.
    bool scoped() const;
    // How far the next shot may stray, in degrees: moving scatters, crouching and zoom steady.
    float spread() const;
    std::string ammoLine() const;

    void start() override;
    void update() override;

  private:
    // Nothing is fired or thrown while the game is frozen.
    bool frozen() const;
    void select(std::size_t index);
    void setZoom(bool on);
    std::size_t current_ = 0;
    bool zoomed_ = false;
    bool armed_ = true;
    float normalFieldOfView_ = 0;
};

}  // namespace kits
