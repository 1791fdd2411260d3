#include "kits/grenade_weapon.h"

#include <algorithm>

#include "kits/grenade.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {
namespace {

constexpr float kShellRadius = 0.15f;
constexpr float kClearance = 0.05f;  // between the thrower's body and the shell

// The outermost object above the eye: the thrower, whose body the shell must leave.
const engine::GameObject& throwerOf(const engine::Transform& eye) {
    const engine::GameObject* o = &eye.gameObject();
    while (o->parent()) o = o->parent();
    return *o;
}

}  // namespace

bool GrenadeWeapon::throwFrom(const engine::Transform& eye) {
    if (ammo < 1) return false;
    --ammo;
    engine::World& w = world();
    const glm::vec3 forward = eye.forward();
    const engine::GameObject& thrower = throwerOf(eye);
    // The shell starts ahead of the thrower's body, so it never begins inside it; a wall closer
    // than that takes it at the wall's face instead of letting it start beyond.
    float ahead = 0.5f;
    if (auto* body = thrower.getComponent<engine::CharacterController>())
        ahead = body->radius + kShellRadius + kClearance;
    if (auto hit =
            engine::Physics::raycast(w, eye.position(), forward, ahead + kShellRadius, &thrower))
        ahead = std::max(0.0f, hit->distance - kShellRadius - kClearance);
    engine::World::Building batch(w);
    engine::GameObject& g = w.createObject("grenade");
    g.transform().setPosition(eye.position() + forward * ahead);
    auto& shell = g.addComponent<engine::SphereCollider>();
    shell.radius = kShellRadius;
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
