#include "kits/enemy_marker.h"

#include <algorithm>

#include "kits/enemy.h"
#include "platform/engine/game_object.h"

namespace kits {

engine::MarkerInfo EnemyMarker::marker() const {
    engine::MarkerInfo info{engine::MarkerInfo::Kind::Enemy, -1, ""};
    // The label is what the player may read: the soldier's kind, never the object's name.
    if (engine::GameObject* owner = gameObject().parent())
        if (auto* e = owner->getComponent<Enemy>()) {
            info.label = e->shownName();
            if (e->maxHitPoints > 0)
                info.health = std::clamp(e->hitPoints / e->maxHitPoints, 0.0f, 1.0f);
        }
    return info;
}

}  // namespace kits
