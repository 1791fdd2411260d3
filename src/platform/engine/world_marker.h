#pragma once
// How a gameplay object wants to appear in the level's top-down view: the kits' players,
// enemies, grenades and bombs implement this, and the front end draws them without knowing the
// kits.
#include <glm/glm.hpp>
#include <string>

namespace engine {

struct MarkerInfo {
    enum class Kind { Player, Enemy, Grenade, Bomb, Pickup, Other };
    Kind kind = Kind::Other;
    float health = -1;  // 0..1 for a health bar, negative for none
    std::string label;
};

class WorldMarker {
  public:
    virtual ~WorldMarker() = default;
    virtual MarkerInfo marker() const = 0;
};

}  // namespace engine
