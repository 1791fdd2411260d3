/*
 * Adds a preferred fighting distance and a death payout to the base enemy. died() swaps the reward
 * object, drops a gun and then pays coins, and the last step is skipped unless the game has set
 * both coin callbacks.
 */
#include "kits/second_kit_enemy.h"

#include <string>

#include "kits/ground_gun.h"
#include "platform/engine/counters.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace kits {

void SecondKitEnemy::start() {
    Enemy::start();
    if (readCoins) showCoins(readCoins());
}

void SecondKitEnemy::showCoins(int coins) {
    if (coinText) coinText->text = std::to_string(coins);
}

glm::vec3 SecondKitEnemy::fightingPosition(const glm::vec3& at) {
    glm::vec3 me = transform().position();
    glm::vec3 from = me - at;
    from.y = 0;
    float d = glm::length(from);
    // The stop distance is the floor, however short the range.
    float want = std::max(stopDistance, range * keepAway);
    // Inside its band it holds its ground; too close it backs off, too far it closes in.
    if (d < 1e-4f || std::abs(d - want) < 2.0f) return me;
    // Lies on the enemy's own side of the target: wanting 30 while 20 away, it backs off by 10 in
    // a straight line.
    return at + from / d * want;
}

void SecondKitEnemy::died() {
    if (!rewardObjects.empty()) {
        std::size_t drawn =
            static_cast<std::size_t>(engine::Random::range(0, int(rewardObjects.size()) - 1));
        // The old reward is hidden before the new one is shown, so drawing the same one twice
        // leaves it visible.
        if (auto* old = rewardObjects[shownReward_].get()) old->setActive(false);
        shownReward_ = drawn;
        if (auto* now = rewardObjects[shownReward_].get()) now->setActive(true);
    }
    GroundGun& dropped = dropGun(world(), gameObject().parent(), transform().position());
    dropped.gunName = "AK-47";
    dropped.magazines = droppedMagazines;
    if (!readCoins || !writeCoins) return;
    int coins = engine::saturatingAdd(readCoins(), engine::Random::range(100, 199));
    writeCoins(coins);
    showCoins(coins);
}

}  // namespace kits
