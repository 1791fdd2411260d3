#include "kits/enemy_marker.h"

#include <algorithm>

#include "kits/enemy.h"
#include "platform/engine/game_object.h"

namespace kits {

engine::MarkerInfo EnemyMarker::marker() const {
    engine::MarkerInfo info{engine::MarkerInfo::Kind::Enemy, -1, ""};
    if (engine::GameObject* owner = gameObject().parent()) {
        info.label = owner->name;
        if (auto* e = owner->getComponent<Enemy>(); e && e->maxHitPoints > 0)
            info.health = std::clamp(e->hitPoints / e->maxHitPoints, 0.0f, 1.0f);
    }
    return info;
}

}  // namespace kits
