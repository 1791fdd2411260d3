#include "kits/second_kit_enemy.h"

#include <string>

#include "platform/engine/counters.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"

namespace kits {

void SecondKitEnemy::start() {
    Enemy::start();
    if (readCoins) showCoins(readCoins());
}

void SecondKitEnemy::showCoins(int coins) {
    if (coinText) coinText->text = std::to_string(coins);
}

void SecondKitEnemy::died() {
    if (!rewardObjects.empty()) {
        std::size_t drawn =
            static_cast<std::size_t>(engine::Random::range(0, int(rewardObjects.size()) - 1));
        if (auto* old = rewardObjects[shownReward_].get()) old->setActive(false);
        shownReward_ = drawn;
        if (auto* now = rewardObjects[shownReward_].get()) now->setActive(true);
    }
    if (!readCoins || !writeCoins) return;
    int coins = engine::saturatingAdd(readCoins(), engine::Random::range(100, 199));
    writeCoins(coins);
    showCoins(coins);
}

}  // namespace kits
