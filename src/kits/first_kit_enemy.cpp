#include "kits/first_kit_enemy.h"

#include "kits/enemy_marker.h"
#include "platform/engine/world.h"

namespace kits {

void FirstKitEnemy::died() {
    for (engine::GameObject* child : gameObject().children())
        if (child->getComponent<EnemyMarker>()) world().destroy(*child);
}

}  // namespace kits
