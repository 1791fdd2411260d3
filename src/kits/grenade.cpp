#include "kits/grenade.h"

#include <algorithm>
#include <vector>

#include "kits/damageable.h"
#include "kits/enemy.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {
namespace {

struct Victim {
    Damageable* target;
    float distance;  // to the nearest unshielded collider of the target
};

// Whether something solid that cannot be hurt stands between the burst and `c`.
bool shielded(engine::World& w, const glm::vec3& burst, const engine::Collider& c) {
    const glm::vec3 to = c.bounds().center() - burst;
    const float length = glm::length(to);
    if (length < 1e-4f) return false;
    auto hit = engine::Physics::raycast(w, burst, to, length, &c.gameObject());
    return hit && !findDamageable(hit->collider->gameObject());
}

}  // namespace

void Grenade::start() { startRoutine(burnFuse()); }

engine::Routine Grenade::burnFuse() {
    co_await engine::WaitForSeconds{fuse};
    explode();
}

float Grenade::damageAt(float distance) const {
    if (radius <= 0) return 0;
    // Squared falloff: lethal close by, a graze near the edge.
    const float left = std::clamp(1.0f - distance / radius, 0.0f, 1.0f);
    return damage * left * left;
}

void Grenade::explode() {
    engine::World& w = world();
    const glm::vec3 burst = transform().position();
    std::vector<Victim> hurt;
    for (engine::Collider* c : engine::Physics::overlapSphere(w, burst, radius)) {
        Damageable* d = findDamageable(c->gameObject());
        if (!d || shielded(w, burst, *c)) continue;
        const engine::Bounds b = c->bounds();
        const float distance = glm::length(glm::clamp(burst, b.min, b.max) - burst);
        auto known =
            std::find_if(hurt.begin(), hurt.end(), [d](const Victim& v) { return v.target == d; });
        if (known == hurt.end())
            hurt.push_back({d, distance});
        else
            known->distance = std::min(known->distance, distance);
    }
    // Every victim is collected before any is hurt: a death may change the scene.
    for (const Victim& v : hurt) v.target->applyDamage(damageAt(v.distance));
    makeNoise(w, burst, kBlastLoudness);
    w.destroy(gameObject());
}

engine::MarkerInfo Grenade::marker() const { return {engine::MarkerInfo::Kind::Grenade, -1, ""}; }

}  // namespace kits
