#pragma once
// The first kit's enemy rushes its target and comes in from one side. Its death raises onDeath
// for the game to count, then takes its map marker off the map at once.
#include "kits/enemy.h"

namespace kits {

class FirstKitEnemy : public Enemy {
  public:
    float flankAngle = 50;    // degrees off the straight line it closes in on
    float rushFactor = 1.3f;  // its pace in a fight, against its walking speed

    // Quick to react and to turn: it is the one who comes at you.
    FirstKitEnemy() {
        reactionTime = 0.3f;
        turnRate = 360;
    }

    const char* shownName() const override { return "Trooper"; }

  protected:
    glm::vec3 fightingPosition(const glm::vec3& at) override;
    float fightingPace() const override { return speed * rushFactor; }
    // Down briefly, and soon on to the next cover: it presses in.
    float coverHold() const override { return 1.2f; }
    float openSpell() const override { return 3.0f; }
    void died() override;
};

}  // namespace kits
