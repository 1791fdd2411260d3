/*
 * Makes the pickup object 0.8 below the given point and returns its bare component for the caller
 * to fill.
 */
#include "kits/ground_gun.h"

#include "platform/engine/world.h"

namespace kits {

GroundGun& dropGun(engine::World& world, engine::GameObject* parent, const glm::vec3& at) {
    engine::GameObject& o = world.createObject("DroppedGun", parent);
    o.transform().setPosition({at.x, at.y - 0.8f, at.z});
    return o.addComponent<GroundGun>();
}

}  // namespace kits
