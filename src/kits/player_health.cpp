/*
 * Lowers hit points to no less than 0, refills them when the game grants a pack, and refreshes the
 * texts every frame.
 */
#include "kits/player_health.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kits/control_keys.h"
#include "platform/engine/world.h"

namespace kits {

void PlayerHealth::applyDamage(float amount) { hitPoints = std::max(0.0f, hitPoints - amount); }

void PlayerHealth::HealthPack() {
    if (spendHealthPack && spendHealthPack(hitPoints, maxHitPoints)) hitPoints = maxHitPoints;
}

void PlayerHealth::update() {
    if (world().input().getKeyDown("h") && keyAllowed(*this, "HealthPack")) HealthPack();
    if (hitPoints <= 1) onHealthLow.invoke();
    if (healthPackText && healthPackCount) healthPackText->text = std::to_string(healthPackCount());
    // Rounding up keeps a player who is still alive from reading 0: 0.2 shows as 1.
    if (hitPointsText) hitPointsText->text = std::to_string(static_cast<int>(std::ceil(hitPoints)));
}

engine::MarkerInfo PlayerHealth::marker() const {
    // A full value of 0 gives a ratio of 0 instead of a division by zero.
    float ratio = maxHitPoints > 0 ? std::clamp(hitPoints / maxHitPoints, 0.0f, 1.0f) : 0.0f;
    return {engine::MarkerInfo::Kind::Player, ratio, "You"};
}

}  // namespace kits
