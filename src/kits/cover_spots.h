#pragma once
// The places of one level where a soldier can get down behind something: the spots its designer
// placed and spots found along the walls beside the walkable ground. Every soldier of the level
// shares them; they are found the first time one is asked for.
#include <glm/glm.hpp>
#include <vector>

#include "platform/engine/component.h"
#include "platform/physics/physics.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace kits {

class CoverSpots : public engine::Component {
  public:
    // Where the designer placed cover: where a body stands, its centre as soldiers are placed.
    std::vector<glm::vec3> placed;

    // The cover of the level `root` (the whole world's, on an object of its own, when null).
    static CoverSpots& of(engine::World& world, engine::GameObject* root);

    // Every spot, the placed ones first; each is where a body stands, on the walkable ground.
    const std::vector<glm::vec3>& spots();
    // Whether a wall of the level stands between the two points.
    bool blocked(const glm::vec3& a, const glm::vec3& b);
    // Whether a body standing at `spot` is out of sight of an eye at `eye`: its middle and both
    // its sides are behind walls, so that a wall's corner only grazed does not count.
    bool hides(const glm::vec3& spot, const glm::vec3& eye);

  private:
    void find();
    bool wholeWorld_ = false;
    bool found_ = false;
    std::vector<glm::vec3> spots_;
    std::vector<engine::Bounds> walls_;  // the solid boxes tall enough to hide behind
};

}  // namespace kits
