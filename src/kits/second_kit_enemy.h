#pragma once
// The second kit's enemy keeps its distance, falls back to cover when hit and drops its gun
// where it dies. It pays its own bounty: on death it shows one of its reward objects at random
// and adds 100 to 199 coins to the balance the game keeps, showing the new balance.
#include <algorithm>
#include <functional>
#include <vector>

#include "kits/enemy.h"
#include "platform/ui/widgets.h"

namespace kits {

class SecondKitEnemy : public Enemy {
  public:
    std::vector<engine::Handle<engine::GameObject>> rewardObjects;
    engine::Handle<engine::Text> coinText;
    std::function<int()> readCoins;
    std::function<void(int)> writeCoins;
    float keepAway = 0.75f;    // of its range: where it likes to fight from
    int droppedMagazines = 2;  // what the gun it drops carries

    // Slower to take in a target and to swing round: it fights from where it stands.
    SecondKitEnemy() {
        reactionTime = 0.5f;
        turnRate = 270;
    }

    void start() override;
    const char* shownName() const override { return "Rifleman"; }
    EnemyKit kit() const override { return EnemyKit::Second; }

  protected:
    glm::vec3 fightingPosition(const glm::vec3& at) override;
    // Only once badly hurt: until then it stands and trades shots.
    bool coversWhenHit() const override { return hitPoints < maxHitPoints * 0.5f; }
    float holdDistance() const override { return std::max(stopDistance, range * keepAway); }
    float openSpell() const override { return 5.0f; }
    void died() override;

  private:
    void showCoins(int coins);
    std::size_t shownReward_ = 0;
};

}  // namespace kits
