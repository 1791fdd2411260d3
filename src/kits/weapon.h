#pragma once
// What the game decides about any weapon: whether the player may select it, and its rounds.
#include <string>

#include "platform/engine/component.h"

namespace kits {

class Weapon : public engine::Component {
  public:
    bool haveWeapon = false;
    int ammo = 0;
    std::string displayName;
};

}  // namespace kits
