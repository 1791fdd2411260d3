#pragma once
// Colliders, trigger volumes, a character controller and simple physics bodies. Boxes are
// axis-aligned in world space (rotation is not applied to colliders); that is all the game's
// levels need.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "platform/engine/component.h"

namespace engine {

class World;

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool overlaps(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    // Where a ray from `o` along `d` first meets the box, in lengths of `d`, if it does within
    // `maxT`; 0 from inside.
    std::optional<float> rayHit(const glm::vec3& o, const glm::vec3& d, float maxT) const;
    // Whether the segment a-b passes through the box.
    bool crossedBy(const glm::vec3& a, const glm::vec3& b) const {
        return rayHit(a, b - a, 1).has_value();
    }
};

class Collider : public Component {
  public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    virtual Bounds bounds() const = 0;
    // Distance along a unit ray to the first hit, if any within maxDistance.
    virtual std::optional<float> raycast(const glm::vec3& origin, const glm::vec3& dir,
                                         float maxDistance) const;
    virtual bool overlapsSphere(const glm::vec3& c, float radius) const;
    virtual bool overlaps(const Collider& other) const;
    // Whether `p` lies strictly inside the solid (a ray from there leaves it).
    virtual bool contains(const glm::vec3& p) const;
    const std::string& tag() const;
};

class BoxCollider : public Collider {
  public:
    glm::vec3 size{1.0f};
    Bounds bounds() const override;
};

// The solid under a ramp or a flight of stairs: a box whose top rises from its floor on one side
// to its full height on the opposite side, evenly or in equal steps.
struct Slope {
    Bounds box;
    int axis = 2;        // 0 (x) or 2 (z): the way it rises
    bool rising = true;  // towards the box's max side along `axis`
    int steps = 0;       // 0 for an even slope
    // How far up the rise `p` is, from 0 at the foot to 1 at the top.
    float along(const glm::vec3& p) const;
    // The height of its top above (x, z) clamped into its footprint.
    float heightAt(const glm::vec3& p) const;
    // The box under its top at the footprint point nearest `p`: what a body standing at `p`
    // stands on or walks into.
    Bounds under(const glm::vec3& p) const;
    bool contains(const glm::vec3& p) const;
    std::optional<float> raycast(const glm::vec3& origin, const glm::vec3& dir,
                                 float maxDistance) const;
    // The boxes of its steps (one box for an even slope: its bounds).
    std::vector<Bounds> stepBoxes() const;
};

// A ramp or stairs: walkable, and solid for bodies, shots and sight, with a sloped top.
class RampCollider : public Collider {
  public:
    glm::vec3 size{1.0f};
    int axis = 2;
    bool rising = true;
    int steps = 0;

    Slope slope() const;
    Bounds bounds() const override;
    std::optional<float> raycast(const glm::vec3& origin, const glm::vec3& dir,
                                 float maxDistance) const override;
    bool overlapsSphere(const glm::vec3& c, float radius) const override;
    bool contains(const glm::vec3& p) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    Bounds bounds() const override;
    std::optional<float> raycast(const glm::vec3& origin, const glm::vec3& dir,
                                 float maxDistance) const override;
    bool overlapsSphere(const glm::vec3& c, float r) const override;
};

// Moves with collisions against the static (non-trigger, bodiless) box and ramp colliders of the
// scene and against the other character controllers. It steps up edges no higher than
// `stepOffset` and, while on the ground, keeps to ground that falls away by no more than that
// (down a ramp or stairs); past a higher drop it falls.
class CharacterController : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.4f;  // as high as the navigation mesh lets a soldier climb

    Bounds bounds() const override;
    // Moves by `motion` (world units), stopping at walls and floors; sets isGrounded.
    // A motion that rises (a jump) does not keep to the ground.
    void move(const glm::vec3& motion);
    bool isGrounded() const { return grounded_; }

  private:
    bool grounded_ = false;
};

// A body that moves under its velocity, gravity and linear drag at the physics step.
class Rigidbody : public Component {
  public:
    glm::vec3 velocity{0.0f};
    float mass = 1.0f;
    float drag = 0.0f;  // linear drag: velocity falls by this fraction per second
    bool useGravity = true;
    bool isKinematic = false;

    void addForce(const glm::vec3& force);  // an impulse: mass-weighted change of velocity
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    float distance = 0;
};

class Physics {
  public:
    static inline glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // The nearest non-trigger collider on the ray (direction need not be unit length), skipping
    // the colliders of `ignore` and its children and any collider the ray starts inside.
    static std::optional<RaycastHit> raycast(World& world, const glm::vec3& origin,
                                             const glm::vec3& direction, float maxDistance,
                                             const GameObject* ignore = nullptr);
    static std::vector<Collider*> overlapSphere(World& world, const glm::vec3& center,
                                                float radius);
};

// One fixed physics step: bodies move, then trigger entries are reported.
void stepPhysics(World& world, float dt);

}  // namespace engine
