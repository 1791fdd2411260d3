#include "kits/first_kit_enemy.h"

#include <algorithm>
#include <cmath>

#include "kits/enemy_marker.h"
#include "platform/engine/world.h"

namespace kits {

glm::vec3 FirstKitEnemy::fightingPosition(const glm::vec3& at) {
    glm::vec3 from = transform().position() - at;
    from.y = 0;
    float d = glm::length(from);
    // Close enough: it holds there and fights, rather than circle ever closer.
    if (d < 1e-4f || d <= stopDistance + 0.5f) return transform().position();
    // The closer it gets, the further round it swings, so it ends beside the target.
    float swing =
        glm::radians(flankAngle) * float(side()) * std::clamp(1.5f - d / 20.0f, 0.3f, 1.0f);
    glm::vec3 dir = from / d;
    glm::vec3 turned{dir.x * std::cos(swing) - dir.z * std::sin(swing), 0,
                     dir.x * std::sin(swing) + dir.z * std::cos(swing)};
    return at + turned * std::min(d, stopDistance);
}

void FirstKitEnemy::died() {
    for (engine::GameObject* child : gameObject().children())
        if (child->getComponent<EnemyMarker>()) world().destroy(*child);
}

}  // namespace kits
