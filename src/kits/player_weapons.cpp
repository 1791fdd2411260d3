#include "kits/player_weapons.h"

#include "kits/damageable.h"
#include "platform/engine/world.h"

namespace kits {

Gun* PlayerWeapons::currentGun() const {
    return current_ < guns.size() ? guns[current_].get() : nullptr;
}

bool PlayerWeapons::frozen() const { return world().clock().timeScale() <= 0; }

void PlayerWeapons::Fire() {
    Gun* gun = currentGun();
    if (!gun || !gun->haveWeapon || frozen()) return;
    bool fired = false;
    auto hit = gun->shoot(eye ? eye->transform() : transform(), &gameObject(), fired);
    if (!hit) return;
    engine::Handle<engine::GameObject> target = hit->collider->gameObject().handle();
    onShotHit.invoke();
    if (target)
        if (Damageable* d = findDamageable(*target)) d->applyDamage(gun->damage);
}

void PlayerWeapons::Gernade() {
    if (!grenade || frozen()) return;
    if (grenade->throwFrom(eye ? eye->transform() : transform())) onGrenadeThrown.invoke();
}

void PlayerWeapons::GunChange() {
    for (std::size_t step = 1; step <= guns.size(); ++step) {
        std::size_t next = (current_ + step) % guns.size();
        if (guns[next] && guns[next]->haveWeapon) {
            select(next);
            return;
        }
    }
}

void PlayerWeapons::select(std::size_t index) {
    current_ = index;
    for (std::size_t i = 0; i < guns.size(); ++i)
        if (guns[i]) guns[i]->gameObject().setActive(i == current_);
    if (weaponText)
        if (Gun* gun = currentGun()) weaponText->text = gun->displayName;
}

void PlayerWeapons::start() { select(current_); }

void PlayerWeapons::update() {
    engine::Input& in = world().input();
    if (in.getKey("f")) Fire();
    if (in.getKeyDown("q")) GunChange();
    if (in.getKeyDown("g")) Gernade();
}

}  // namespace kits
