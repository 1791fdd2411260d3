/*
 * Turns key presses and button calls into actions on the gun in hand. `update()` reads the input
 * and calls the same public methods as the buttons, then moves off a gun that is no longer usable,
 * settles its reload and redraws the ammo line. Guns are reached through `currentGun()`, which is
 * null while disarmed, so callers test it first. `select()` alone changes `current_`, and with it
 * the shown gun, the running reload, the zoom and the name text.
 */
#include "kits/player_weapons.h"

#include <limits>
#include <string>

#include "kits/control_keys.h"
#include "kits/damageable.h"
#include "kits/enemy.h"
#include "kits/fps_controller.h"
#include "kits/ground_gun.h"
#include "platform/engine/world.h"
#include "platform/ui/rendering.h"

namespace kits {
namespace {

// Degrees before `spread()` scales them for crouching and zooming. Standing still scatters
// nothing.
constexpr float kWalkSpread = 1.5f;  // degrees
constexpr float kRunSpread = 4.0f;

}  // namespace

// Null when disarmed, when `guns` is shorter than the index, or when the slot holds no gun.
Gun* PlayerWeapons::currentGun() const {
    return armed_ && current_ < guns.size() ? guns[current_].get() : nullptr;
}

void PlayerWeapons::disarm() {
    // Has to come before `armed_` is cleared: from then on `currentGun()` is null and the reload
    // could not be reached.
    if (Gun* gun = currentGun()) gun->cancelReload();
    if (zoomed_) setZoom(false);
    armed_ = false;
    for (const auto& g : guns)
        if (g) g->gameObject().setActive(false);
    if (weaponText) weaponText->text.clear();
    if (ammoText) ammoText->text.clear();
    // No button is left that could only do nothing.
    if (auto* keys = gameObject().getComponent<ControlKeys>())
        for (const char* control : {"Fire", "Zoom", "GunChange", "GunPickup", "GunDrop", "Reload"})
            keys->hide(control);
}

bool PlayerWeapons::frozen() const { return world().clock().timeScale() <= 0; }

bool PlayerWeapons::scoped() const {
    const Gun* gun = currentGun();
    return zoomed_ && gun && gun->scope;
}

// The factors multiply. Running while zoomed gives 4.0 * 0.3 = 1.2 degrees; walking crouched and
// zoomed gives 1.5 * 0.4 * 0.3 = 0.18.
float PlayerWeapons::spread() const {
    const auto* move = gameObject().getComponent<FpsController>();
    float s = 0;
    if (move && move->moving()) s = move->running() ? kRunSpread : kWalkSpread;
    if (move && move->crouching()) s *= 0.4f;
    if (zoomed_) s *= 0.3f;
    return s;
}

std::string PlayerWeapons::ammoLine() const {
    const Gun* gun = currentGun();
    if (!gun) return "";
    if (gun->reloading()) return "reloading";
    if (gun->reserve < 0) return std::to_string(gun->rounds);
    return std::to_string(gun->rounds) + " / " + std::to_string(gun->reserve);
}

void PlayerWeapons::Fire() {
    Gun* gun = currentGun();
    if (!gun || !gun->usable() || frozen()) return;
    bool fired = false;
    const engine::Transform& from = eye ? eye->transform() : transform();
    auto hit = gun->shoot(from, &gameObject(), fired, spread());
    // A miss is heard too: the noise depends on a shot having left, not on what it hit.
    if (fired) makeNoise(world(), transform().position());
    if (!hit) return;
    // Listeners of `onShotHit` run before the damage and may remove the target, so it is held by a
    // handle and tested again after them.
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
    if (!armed_) return;
    // Starts at the next slot and ends on the current one: with four guns and slot 2 in hand it
    // tries 3, 0, 1, 2. An empty list skips the loop, and so the modulo by zero. When no gun is
    // usable the selection stays.
    for (std::size_t step = 1; step <= guns.size(); ++step) {
        std::size_t next = (current_ + step) % guns.size();
        if (guns[next] && guns[next]->usable()) {
            select(next);
            return;
        }
    }
}

void PlayerWeapons::Zoom() {
    if (frozen()) return;
    setZoom(!zoomed_);
}

void PlayerWeapons::setZoom(bool on) {
    // Zoom needs a gun in hand, which is why the last line may use `currentGun()` unchecked when
    // `zoomed_` is true.
    zoomed_ = on && currentGun();
    auto* camera = eye ? eye->getComponent<engine::Camera>() : nullptr;
    if (!camera) return;
    // Taken once, before the first change to the camera. Reading it again while zoomed would make
    // the narrow angle the normal one.
    if (normalFieldOfView_ <= 0) normalFieldOfView_ = camera->fieldOfView;
    camera->fieldOfView = zoomed_ ? currentGun()->zoomFieldOfView : normalFieldOfView_;
}

void PlayerWeapons::Reload() {
    if (frozen()) return;
    if (Gun* gun = currentGun(); gun && gun->usable()) gun->reload();
}

void PlayerWeapons::GunDrop() {
    Gun* gun = currentGun();
    if (!gun || !gun->usable() || frozen()) return;
    // Only a gun that may go down, and only while another can be held.
    bool otherLeft = false;
    for (const auto& g : guns) otherLeft = otherLeft || (g && g.get() != gun && g->usable());
    if (!gun->droppable || !otherLeft) return;
    gun->cancelReload();
    // From here `usable()` is false for this gun, so `GunChange()` below settles on another one,
    // which `otherLeft` has shown to exist.
    gun->dropped = true;
    glm::vec3 ahead = transform().forward();
    ahead.y = 0;
    // Looking straight up or down leaves almost no ground direction, and normalizing that would
    // divide by about zero.
    if (glm::length(ahead) > 1e-4f) ahead = glm::normalize(ahead);
    dropGun(world(), nullptr, transform().position() + ahead * 1.0f).gun = engine::handle(gun);
    GunChange();
}

void PlayerWeapons::GunPickup() {
    if (frozen() || !armed_) return;
    GroundGun* nearest = nullptr;
    float best = GroundGun::kReach;
    glm::vec3 me = transform().position();
    for (GroundGun* g : world().findObjectsOfType<GroundGun>()) {
        glm::vec3 d = g->transform().position() - me;
        d.y = 0;
        // `best` starts at the reach, so guns further off are passed over. Height is ignored, and
        // of two equally near guns the later one wins.
        if (float l = glm::length(d); l <= best) {
            best = l;
            nearest = g;
        }
    }
    if (!nearest) return;
    // A ground gun that refers to a real gun gives that gun back. One without gives its magazines
    // to a usable gun of the same name, or else to the gun in hand.
    if (Gun* own = nearest->gun.get()) {
        own->dropped = false;
        for (std::size_t i = 0; i < guns.size(); ++i)
            if (guns[i].get() == own) select(i);
    } else {
        Gun* into = currentGun();
        for (const auto& g : guns)
            if (g && g->usable() && g->displayName == nearest->gunName) into = g.get();
        if (!into) return;
        // Two magazines of 30 raise a reserve of 240 to 300. An endless reserve is left alone,
        // since -1 + 60 would turn it into 59 rounds.
        if (into->reserve >= 0) into->reserve += nearest->magazines * into->magazineSize;
    }
    world().destroy(nearest->gameObject());
}

void PlayerWeapons::select(std::size_t index) {
    if (!armed_) return;
    // Selecting the slot already in hand keeps its reload running.
    if (Gun* old = currentGun(); old && index != current_) old->cancelReload();
    current_ = index;
    for (std::size_t i = 0; i < guns.size(); ++i)
        if (guns[i]) guns[i]->gameObject().setActive(i == current_);
    if (zoomed_) setZoom(false);
    if (weaponText)
        if (Gun* gun = currentGun()) weaponText->text = gun->displayName;
}

void PlayerWeapons::start() { select(current_); }

void PlayerWeapons::update() {
    engine::Input& in = world().input();
    auto pressed = [&](const char* key, const char* control) {
        return in.getKeyDown(key) && keyAllowed(*this, control);
    };
    // Firing repeats while the key is held, paced by the gun's own interval; the other keys act
    // once per press.
    if (in.getKey("f") && keyAllowed(*this, "Fire")) Fire();
    if (pressed("q", "GunChange")) GunChange();
    if (pressed("g", "Gernade")) Gernade();
    if (pressed("z", "Zoom")) Zoom();
    if (pressed("r", "Reload")) Reload();
    if (pressed("e", "GunPickup")) GunPickup();
    if (pressed("x", "GunDrop")) GunDrop();
    // A gun taken away (its rental ran out) is not held on.
    if (Gun* gun = currentGun(); gun && !gun->usable()) GunChange();
    // A reload whose time is up shows its new count in this frame, whichever update ran first.
    if (Gun* gun = currentGun()) gun->settle();
    if (ammoText) ammoText->text = ammoLine();
}

}  // namespace kits
