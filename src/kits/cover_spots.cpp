#include "kits/cover_spots.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"

namespace kits {
namespace {

constexpr float kHides = 0.9f;      // a box this tall hides a crouching body
constexpr float kOffWall = 1.0f;    // a spot stands this far out from the wall's face
constexpr float kToMesh = 0.8f;     // how far it may move to reach the walkable ground
constexpr float kSpacing = 3.0f;    // spots along a wall are this far apart
constexpr float kApart = 1.5f;      // a spot this close to one already kept adds nothing
constexpr float kHalfWidth = 0.5f;  // of a body, seen from the front
constexpr float kBodyLift = 1.0f;   // from the feet to the centre of a standing body

bool within(const engine::GameObject* o, const engine::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

bool solid(const engine::Collider& c) {
    return !c.destroyed() && c.isActiveAndEnabled() && !c.isTrigger &&
           dynamic_cast<const engine::BoxCollider*>(&c) &&
           !c.gameObject().getComponent<engine::Rigidbody>();
}

}  // namespace

CoverSpots& CoverSpots::of(engine::World& world, engine::GameObject* root) {
    if (root) {
        if (auto* cover = root->getComponent<CoverSpots>()) return *cover;
        return root->addComponent<CoverSpots>();
    }
    for (CoverSpots* cover : world.findObjectsOfType<CoverSpots>())
        if (!cover->gameObject().parent() && cover->gameObject().name == "CoverSpots")
            return *cover;
    auto& cover = world.createObject("CoverSpots").addComponent<CoverSpots>();
    cover.wholeWorld_ = true;
    return cover;
}

const std::vector<glm::vec3>& CoverSpots::spots() {
    if (!found_) find();
    return spots_;
}

bool CoverSpots::blocked(const glm::vec3& a, const glm::vec3& b) {
    if (!found_) find();
    return std::any_of(walls_.begin(), walls_.end(),
                       [&](const engine::Bounds& w) { return w.crossedBy(a, b); });
}

bool CoverSpots::hides(const glm::vec3& spot, const glm::vec3& eye) {
    glm::vec2 to{spot.x - eye.x, spot.z - eye.z};
    if (glm::length(to) < 1e-3f) return false;
    to = glm::normalize(to) * kHalfWidth;
    const glm::vec3 across{-to.y, 0, to.x};
    return blocked(spot, eye) && blocked(spot + across, eye) && blocked(spot - across, eye);
}

void CoverSpots::find() {
    found_ = true;
    engine::GameObject* root = wholeWorld_ ? nullptr : &gameObject();
    for (engine::Collider* c : world().colliders())
        if (solid(*c) && (!root || within(&c->gameObject(), root))) {
            engine::Bounds b = c->bounds();
            if (b.max.y - b.min.y >= kHides) walls_.push_back(b);
        }
    spots_ = placed;
    const engine::NavMesh* mesh = engine::Navigation::of(world(), root).mesh();
    if (!mesh) return;
    auto keep = [&](glm::vec3 feet, float wallTop) {
        // The mesh keeps a body's width clear of walls: the spot moves out to its edge.
        auto on = mesh->nearest(feet, {kToMesh, 1.0f, kToMesh});
        if (!on || glm::length(glm::vec2(on->x - feet.x, on->z - feet.z)) > kToMesh) return;
        if (wallTop - on->y < kHides) return;  // the wall does not hide a body standing here
        glm::vec3 spot = *on + glm::vec3(0, kBodyLift, 0);
        for (const glm::vec3& s : spots_)
            if (glm::length(glm::vec2(s.x - spot.x, s.z - spot.z)) < kApart &&
                std::abs(s.y - spot.y) < 1.0f)
                return;
        spots_.push_back(spot);
    };
    for (const engine::Bounds& w : walls_) {
        // Along each of the four faces, a row of spots a step out from it.
        for (int axis : {0, 2}) {
            const int along = 2 - axis;
            const float length = w.max[along] - w.min[along];
            const int count = std::max(1, int(length / kSpacing));
            for (float sideAt : {w.min[axis] - kOffWall, w.max[axis] + kOffWall})
                for (int i = 0; i < count; ++i) {
                    glm::vec3 feet{0, w.min.y, 0};
                    feet[axis] = sideAt;
                    feet[along] = w.min[along] + length * (float(i) + 0.5f) / float(count);
                    keep(feet, w.max.y);
                }
        }
    }
}

}  // namespace kits
