/*
 * Moves bodies and walkers against axis-aligned boxes, answers ray and sphere queries, and reports
 * trigger entries. CharacterController::move and stepPhysics both go through sweep, which sees
 * each shape only as its bounds. In a step the bodies move first and the triggers are tested
 * afterwards, against where everything now stands. The pairs found are kept in world.overlaps_
 * until the next step, so a callback comes only when a pair begins to overlap.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {
namespace {

// The gap left between a stopped body and what stopped it, so that rounding does not put the body
// inside the box on its next move.
constexpr float kSkin = 0.001f;

bool live(const Collider& c) { return !c.destroyed() && c.isActiveAndEnabled(); }

// Touching faces do not count here, unlike in Bounds::overlaps: 0 to 1 and 1 to 2 are apart. A
// body can thus slide along a wall it touches.
bool strictOverlap(const Bounds& a, const Bounds& b) {
    return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y &&
           a.min.z < b.max.z && a.max.z > b.min.z;
}

// Cuts the ray down to the stretch inside the box on each axis in turn; an empty stretch is a
// miss. From 0 along +x, a box from 3 to 5 gives 3. A box from -5 to -3 ends the stretch at -3,
// below its start at 0, and is missed. Starting inside gives 0.
std::optional<float> rayBox(const Bounds& b, const glm::vec3& o, const glm::vec3& d,
                            float maxDist) {
    float tmin = 0, tmax = maxDist;
    for (int i = 0; i < 3; ++i) {
        // Dividing by a direction near zero would be useless. Such a ray either stays outside this
        // pair of faces or is not limited by them.
        if (std::abs(d[i]) < 1e-8f) {
            if (o[i] < b.min[i] || o[i] > b.max[i]) return std::nullopt;
            continue;
        }
        float t1 = (b.min[i] - o[i]) / d[i], t2 = (b.max[i] - o[i]) / d[i];
        // A ray running towards the negative side meets the max face first.
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    return tmin;
}

// Walls and floors: solid boxes that no body moves.
bool isStatic(const Collider& c) {
    return !c.isTrigger && dynamic_cast<const BoxCollider*>(&c) &&
           !c.gameObject().getComponent<Rigidbody>();
}

// What stops `self`: walls and floors, and for a walker also every other walker, so that
// soldiers and the player never walk into one another.
bool blocks(const Collider& self, const Collider& other) {
    // Walkers block only walkers: a Rigidbody's collider passes through them, and a walker is not
    // stopped by a box that has a Rigidbody.
    if (isStatic(other)) return true;
    return !other.isTrigger && dynamic_cast<const CharacterController*>(&self) &&
           dynamic_cast<const CharacterController*>(&other);
}

// A point on the surface is not inside, so a ray that starts on a face can still hit that
// collider.
bool strictlyInside(const glm::vec3& p, const Bounds& b) {
    return p.x > b.min.x && p.x < b.max.x && p.y > b.min.y && p.y < b.max.y && p.z > b.min.z &&
           p.z < b.max.z;
}

bool isMover(const Collider& c) {
    return dynamic_cast<const CharacterController*>(&c) || c.gameObject().getComponent<Rigidbody>();
}

bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Moves `self` by `motion` one axis at a time, stopping at what blocks it. Returns which axes
// were blocked.
glm::bvec3 sweep(World& world, Collider& self, const glm::vec3& motion) {
    glm::bvec3 blocked(false);
    Transform& t = self.transform();
    // One pass over the scene gathers what the whole move could touch; the three axes then test
    // only those.
    Bounds reach = self.bounds();
    // Grown both ways on every axis, so it covers the body wherever the three separate moves take
    // it.
    reach.min -= glm::abs(motion) + glm::vec3(kSkin);
    reach.max += glm::abs(motion) + glm::vec3(kSkin);
    // Kept between calls to reuse its memory, so it must be cleared each time.
    thread_local std::vector<Bounds> near;
    near.clear();
    for (Collider* other : world.colliders()) {
        if (other == &self || other->isTrigger || !live(*other) ||
            &other->gameObject() == &self.gameObject() || !blocks(self, *other))
            continue;
        Bounds o = other->bounds();
        if (o.overlaps(reach)) near.push_back(o);
    }
    // Sideways first and height last, so the floor is tested at the place the body has reached.
    // Each axis reads the bounds again because the one before has moved the body.
    for (int axis : {0, 2, 1}) {
        float d = motion[axis];
        if (d == 0) continue;
        Bounds now = self.bounds();
        for (const Bounds& o : near) {
            if (strictOverlap(now, o)) continue;  // already inside: let it get out
            // The whole swept volume, so a long step cannot pass through a thin floor.
            Bounds moved = now;
            if (d > 0)
                moved.max[axis] += d;
            else
                moved.min[axis] += d;
            if (!strictOverlap(moved, o)) continue;
            // Feet at 1.0 over a floor at 0 with a motion of -3 give a limit of 0 - 1 + 0.001 =
            // -0.999, so the feet stop at 0.001. Later boxes are tested with the shortened motion,
            // and the nearest one decides.
            float limit =
                d > 0 ? o.min[axis] - now.max[axis] - kSkin : o.max[axis] - now.min[axis] + kSkin;
            if ((d > 0 && limit < d) || (d < 0 && limit > d)) {
                // A body already closer than the skin gets a limit of the opposite sign; stopping
                // at zero keeps it from being pushed back.
                d = (d > 0) ? std::max(0.0f, limit) : std::min(0.0f, limit);
                blocked[axis] = true;
            }
        }
        glm::vec3 p = t.position();
        p[axis] += d;
        t.setPosition(p);
    }
    return blocked;
}

}  // namespace

const std::string& Collider::tag() const { return gameObject().tag; }

// Shapes without a test of their own are hit as their bounding box, a CharacterController among
// them.
std::optional<float> Collider::raycast(const glm::vec3& origin, const glm::vec3& dir,
                                       float maxDistance) const {
    return rayBox(bounds(), origin, dir, maxDistance);
}

bool Collider::overlapsSphere(const glm::vec3& c, float radius) const {
    Bounds b = bounds();
    // The point of the box closest to the centre; for a centre inside the box it is the centre
    // itself, at distance 0.
    glm::vec3 nearest = glm::clamp(c, b.min, b.max);
    return glm::length(nearest - c) <= radius;
}

// Whichever side is a sphere is handed to the other as a centre and a radius, so round shapes are
// not treated as boxes. Otherwise the bounds are compared, and touching counts.
bool Collider::overlaps(const Collider& other) const {
    if (auto* s = dynamic_cast<const SphereCollider*>(&other))
        return overlapsSphere(s->bounds().center(),
                              s->radius * std::abs(s->transform().lossyScale().x));
    if (auto* s = dynamic_cast<const SphereCollider*>(this))
        return other.overlapsSphere(bounds().center(),
                                    s->radius * std::abs(transform().lossyScale().x));
    return bounds().overlaps(other.bounds());
}

Bounds BoxCollider::bounds() const {
    // The absolute scale keeps min below max on a mirrored object. A size of 1 scaled by 4 at x =
    // 10 spans 8 to 12.
    glm::vec3 s = glm::abs(transform().lossyScale());
    glm::vec3 c = transform().position() + center * s;
    glm::vec3 half = size * s * 0.5f;
    return {c - half, c + half};
}

Bounds SphereCollider::bounds() const {
    glm::vec3 s = glm::abs(transform().lossyScale());
    // The largest axis decides, so an unevenly scaled sphere stays round and is not made too
    // small.
    float r = radius * std::max({s.x, s.y, s.z});
    glm::vec3 c = transform().position() + center * s;
    return {c - glm::vec3(r), c + glm::vec3(r)};
}

std::optional<float> SphereCollider::raycast(const glm::vec3& o, const glm::vec3& d,
                                             float maxDistance) const {
    Bounds b = bounds();
    glm::vec3 c = b.center();
    float r = (b.max.x - b.min.x) * 0.5f;
    glm::vec3 oc = o - c;
    // Solves for where the ray is r away from the centre, which needs a unit direction. With a
    // radius of 1 and the centre 5 ahead, bq = -5, cq = 24 and disc = 1, so the near side is at 4.
    float bq = glm::dot(oc, d);
    float cq = glm::dot(oc, oc) - r * r;
    float disc = bq * bq - cq;
    if (disc < 0) return std::nullopt;
    float t = -bq - std::sqrt(disc);
    if (t < 0) t = 0;  // starting inside
    if (t > maxDistance) return std::nullopt;
    return t;
}

bool SphereCollider::overlapsSphere(const glm::vec3& c, float r) const {
    Bounds b = bounds();
    float mine = (b.max.x - b.min.x) * 0.5f;
    return glm::length(b.center() - c) <= mine + r;
}

// The object's scale is not applied here, unlike for boxes and spheres. With a height of 2 the
// feet are 1 below the centre.
Bounds CharacterController::bounds() const {
    glm::vec3 c = transform().position() + center;
    glm::vec3 half(radius, height * 0.5f, radius);
    return {c - half, c + half};
}

void CharacterController::move(const glm::vec3& motion) {
    glm::bvec3 blocked = sweep(world(), *this, motion);
    // Decided anew by each move, and only a blocked downward motion sets it. A walker on the floor
    // must keep pressing down to stay grounded.
    grounded_ = blocked.y && motion.y < 0;
}

// No time step enters here: a force of 10 on a mass of 2 adds 5 to the velocity at once. The lower
// limit avoids dividing by zero.
void Rigidbody::addForce(const glm::vec3& force) { velocity += force / std::max(mass, 1e-4f); }

std::optional<RaycastHit> Physics::raycast(World& world, const glm::vec3& origin,
                                           const glm::vec3& direction, float maxDistance,
                                           const GameObject* ignore) {
    // A direction of no length cannot be normalized. With a unit direction, the distances below
    // are in world units.
    if (glm::length(direction) < 1e-8f) return std::nullopt;
    glm::vec3 d = glm::normalize(direction);
    std::optional<RaycastHit> best;
    for (Collider* c : world.colliders()) {
        if (!live(*c) || c->isTrigger || (ignore && within(&c->gameObject(), ignore))) continue;
        // A ray leaves whatever it starts inside: a shot from within a crowd is not wasted on
        // a neighbour's body.
        if (strictlyInside(origin, c->bounds())) continue;
        if (auto t = c->raycast(origin, d, maxDistance); t && (!best || *t < best->distance))
            best = RaycastHit{c, origin + d * *t, *t};
    }
    return best;
}

// Triggers are included, unlike in raycast, and an object with several colliders can appear
// several times.
std::vector<Collider*> Physics::overlapSphere(World& world, const glm::vec3& center, float radius) {
    std::vector<Collider*> out;
    for (Collider* c : world.colliders())
        if (live(*c) && c->overlapsSphere(center, radius)) out.push_back(c);
    return out;
}

void stepPhysics(World& world, float dt) {
    for (Rigidbody* body : world.bodies()) {
        if (!body->isActiveAndEnabled() || body->isKinematic) continue;
        if (body->useGravity) body->velocity += Physics::gravity * dt;
        // Dividing, rather than subtracting a share, keeps the velocity from changing sign under
        // strong drag: a drag of 2 over 0.5 seconds halves it.
        body->velocity *= 1.0f / (1.0f + body->drag * dt);
        glm::vec3 motion = body->velocity * dt;
        // A body without a collider, or whose collider is a trigger, moves freely through
        // everything.
        if (auto* own = body->gameObject().getComponent<Collider>(); own && !own->isTrigger) {
            glm::bvec3 blocked = sweep(world, *own, motion);
            // Otherwise gravity would keep adding speed to a body at rest on a floor. The other
            // axes keep theirs, so it can slide.
            for (int i = 0; i < 3; ++i)
                if (blocked[i]) body->velocity[i] = 0;
        } else {
            body->transform().setPosition(body->transform().position() + motion);
        }
    }

    // Trigger entries: a trigger volume and a moving collider that newly overlap.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> now;
    // Entries are told only after the scan, since a callback may change the collider list being
    // walked.
    std::vector<std::pair<Collider*, Collider*>> entered;
    const auto& all = world.colliders();
    for (std::size_t i = 0; i < all.size(); ++i) {
        Collider* trigger = all[i];
        if (!trigger->isTrigger || !live(*trigger)) continue;
        for (std::size_t j = 0; j < all.size(); ++j) {
            Collider* other = all[j];
            if (other == trigger || !live(*other) || &other->gameObject() == &trigger->gameObject())
                continue;
            if (!isMover(*other) && !isMover(*trigger)) continue;
            if (!trigger->overlaps(*other)) continue;
            // Ids are kept instead of pointers, because a collider may be destroyed before the
            // next step compares them.
            auto key = std::make_pair(trigger->id(), other->id());
            now.push_back(key);
            if (std::find(world.overlaps_.begin(), world.overlaps_.end(), key) ==
                world.overlaps_.end())
                entered.emplace_back(trigger, other);
        }
    }
    // Pairs that have parted drop out here, so coming back together is reported as a new entry.
    world.overlaps_ = std::move(now);
    for (auto& [trigger, other] : entered) {
        // Any callback may destroy either collider, so both handles are tested again before each
        // side is told.
        Handle<Collider> t = handle(trigger), o = handle(other);
        auto tell = [](Collider& receiver, Collider& about) {
            // A copy of the list, so that a handler adding or removing components does not upset
            // the loop.
            auto comps = receiver.gameObject().components();
            for (auto& c : comps)
                if (!c->destroyed())
                    guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(about); });
        };
        if (t && o) tell(*t, *o);
        if (t && o) tell(*o, *t);
    }
}

}  // namespace engine
