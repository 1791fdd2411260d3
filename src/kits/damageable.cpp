/*
 * Climbs from the object through its parents to the first live component that takes damage, so
 * hitting a child collider hurts its owner.
 */
#include "kits/damageable.h"

#include "platform/engine/game_object.h"

namespace kits {

Damageable* findDamageable(engine::GameObject& object) {
    for (engine::GameObject* o = &object; o; o = o->parent())
        for (const auto& c : o->components())
            if (!c->destroyed())
                if (auto* d = dynamic_cast<Damageable*>(c.get())) return d;
    return nullptr;
}

}  // namespace kits
