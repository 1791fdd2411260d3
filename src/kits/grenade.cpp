#include "kits/grenade.h"

#include <algorithm>
#include <vector>

#include "kits/damageable.h"
#include "kits/enemy.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {

void Grenade::start() { startRoutine(burnFuse()); }

engine::Routine Grenade::burnFuse() {
    co_await engine::WaitForSeconds{fuse};
    explode();
}

void Grenade::explode() {
    std::vector<Damageable*> hurt;
    for (engine::Collider* c :
         engine::Physics::overlapSphere(world(), transform().position(), radius))
        if (Damageable* d = findDamageable(c->gameObject());
            d && std::find(hurt.begin(), hurt.end(), d) == hurt.end())
            hurt.push_back(d);
    // Every victim is collected before any is hurt: a death may change the scene.
    for (Damageable* d : hurt) d->applyDamage(damage);
    makeNoise(world(), transform().position());
    world().destroy(gameObject());
}

engine::MarkerInfo Grenade::marker() const { return {engine::MarkerInfo::Kind::Grenade, -1, ""}; }

}  // namespace kits
