#pragma once
// A gun lying on the ground, to be picked up: one the player dropped (it goes back to the
// player's arsenal) or one a soldier dropped (its magazines go to the player's gun of the same
// name, or to the one in hand).
#include <glm/glm.hpp>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace kits {

class Gun;

class GroundGun : public engine::Component {
  public:
    static constexpr float kReach = 2.5f;  // how near the player must stand

    engine::Handle<Gun> gun;  // the player's own gun, when the player dropped it
    std::string gunName;      // what it is, for a soldier's gun
    int magazines = 0;
};

// Lays a pickup on the ground at `at`, under `parent` (so it goes with its level).
GroundGun& dropGun(engine::World& world, engine::GameObject* parent, const glm::vec3& at);

}  // namespace kits
