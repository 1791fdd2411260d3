#include "kits/grenade_weapon.h"

#include "kits/grenade.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {

bool GrenadeWeapon::throwFrom(const engine::Transform& eye) {
    if (ammo < 1) return false;
    --ammo;
    engine::World& w = world();
    engine::World::Building batch(w);
    engine::GameObject& g = w.createObject("grenade");
    glm::vec3 forward = eye.forward();
    g.transform().setPosition(eye.position() + forward * 0.5f);
    auto& shell = g.addComponent<engine::SphereCollider>();
    shell.radius = 0.15f;
    auto& body = g.addComponent<engine::Rigidbody>();
    body.drag = 1.0f;
    body.velocity = forward * throwSpeed + glm::vec3(0, liftSpeed, 0);
    auto& live = g.addComponent<Grenade>();
    live.fuse = fuse;
    live.radius = radius;
    live.damage = damage;
    return true;
}

}  // namespace kits
