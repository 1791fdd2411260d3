#pragma once
// The first kit's enemy: its death raises onDeath for the game to count, then takes its map
// marker off the map at once.
#include "kits/enemy.h"

namespace kits {

class FirstKitEnemy : public Enemy {
  protected:
    void died() override;
};

}  // namespace kits
