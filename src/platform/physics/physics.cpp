#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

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

// Walls, floors, ramps and stairs: solids that no body moves.
bool isStatic(const Collider& c) {
    return !c.isTrigger &&
           (dynamic_cast<const BoxCollider*>(&c) || dynamic_cast<const RampCollider*>(&c)) &&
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

// What a move could touch: a box, or a ramp whose top depends on where the mover stands.
struct Obstacle {
    Bounds box;
    std::optional<Slope> slope;
    // The box that stands in the way of a mover going from `from` to `to`: a ramp is as high as
    // its top under the mover's middle at the higher of the two, so that a body walks up it and
    // stands on it.
    Bounds against(const Bounds& from, const Bounds& to) const {
        if (!slope) return box;
        Bounds b = slope->under(from.center());
        b.max.y = std::max(b.max.y, slope->heightAt(to.center()));
        return b;
    }
};

Bounds extended(Bounds b, int axis, float d) {
    if (d > 0)
        b.max[axis] += d;
    else
        b.min[axis] += d;
    return b;
}

Bounds shifted(Bounds b, int axis, float d) {
    b.min[axis] += d;
    b.max[axis] += d;
    return b;
}

// How far `self` may go along `axis` by `d` before it meets one of `near`, and whether it met
// one.
std::pair<float, bool> clearance(const Bounds& now, const std::vector<Obstacle>& near, int axis,
                                 float d) {
    bool hit = false;
    // The whole swept volume, so a long step cannot pass through a thin floor.
    const Bounds moved = extended(now, axis, d), there = shifted(now, axis, d);
    for (const Obstacle& ob : near) {
        Bounds o = ob.against(now, there);
        if (!ob.slope) {
            if (strictOverlap(now, o)) continue;  // already inside: let it get out
        } else if (axis == 1) {
            if (d > 0) continue;  // nothing of a ramp is over what stands in or on it
        } else if (const Bounds here = ob.against(now, now);
                   strictOverlap(now, here) && o.max.y <= here.max.y) {
            continue;  // sunk into it already: a way that goes no higher lets it get out
        }
        if (!strictOverlap(moved, o)) continue;
        float limit =
            d > 0 ? o.min[axis] - now.max[axis] - kSkin : o.max[axis] - now.min[axis] + kSkin;
        if ((d > 0 && limit < d) || (d < 0 && limit > d)) {
            d = (d > 0) ? std::max(0.0f, limit) : std::min(0.0f, limit);
            hit = true;
        }
    }
    return {d, hit};
}

// How high `now` must rise to walk `d` along `axis` over the edges in its way, when none is
// higher than `most` and there is room above; 0 when it need not or cannot.
float stepUp(const Bounds& now, const std::vector<Obstacle>& near, int axis, float d, float most) {
    const Bounds moved = extended(now, axis, d), there = shifted(now, axis, d);
    float lift = 0;
    for (const Obstacle& ob : near) {
        Bounds o = ob.against(now, there);
        // A box it is inside already does not lift it; a ramp it has sunk into does.
        if ((!ob.slope && strictOverlap(now, o)) || !strictOverlap(moved, o)) continue;
        float rise = o.max.y - now.min.y;
        if (rise > most) return 0;
        lift = std::max(lift, rise + kSkin);
    }
    if (lift <= 0) return 0;
    const Bounds raised = shifted(moved, 1, lift), raisedThere = shifted(there, 1, lift);
    for (const Obstacle& ob : near)
        if (strictOverlap(raised, ob.against(raisedThere, raisedThere)))
            return 0;  // no room overhead
    return lift;
}

// Moves `self` by `motion` one axis at a time, stopping at what blocks it; a walker steps up
// edges up to `climb` high on the way. Returns which axes were blocked.
glm::bvec3 sweep(World& world, Collider& self, const glm::vec3& motion, float climb = 0) {
    glm::bvec3 blocked(false);
    Transform& t = self.transform();
    // One pass over the scene gathers what the whole move could touch; the three axes then test
    // only those.
    Bounds reach = self.bounds();
    reach.min -= glm::abs(motion) + glm::vec3(kSkin + climb);
    reach.max += glm::abs(motion) + glm::vec3(kSkin + climb);
    thread_local std::vector<Obstacle> near;
    near.clear();
    for (Collider* other : world.colliders()) {
        if (other == &self || other->isTrigger || !live(*other) ||
            &other->gameObject() == &self.gameObject() || !blocks(self, *other))
            continue;
        Bounds o = other->bounds();
        if (!o.overlaps(reach)) continue;
        if (auto* ramp = dynamic_cast<const RampCollider*>(other))
            near.push_back({o, ramp->slope()});
        else
            near.push_back({o, std::nullopt});
    }
    for (int axis : {0, 2, 1}) {
        float d = motion[axis];
        if (d == 0) continue;
        if (axis != 1 && climb > 0)
            if (float lift = stepUp(self.bounds(), near, axis, d, climb); lift > 0)
                t.setPosition(t.position() + glm::vec3(0, lift, 0));
        auto [go, hit] = clearance(self.bounds(), near, axis, d);
        blocked[axis] = hit;
        glm::vec3 p = t.position();
        p[axis] += go;
        t.setPosition(p);
    }
    return blocked;
}

}  // namespace

std::optional<float> Bounds::rayHit(const glm::vec3& o, const glm::vec3& d, float maxT) const {
    float tmin = 0, tmax = maxT;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-8f) {
            if (o[i] < min[i] || o[i] > max[i]) return std::nullopt;
            continue;
        }
        float t1 = (min[i] - o[i]) / d[i], t2 = (max[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    return tmin;
}

const std::string& Collider::tag() const { return gameObject().tag; }

bool Collider::contains(const glm::vec3& p) const { return strictlyInside(p, bounds()); }

float Slope::along(const glm::vec3& p) const {
    const float length = box.max[axis] - box.min[axis];
    if (length <= 0) return 1;
    const float t = std::clamp((p[axis] - box.min[axis]) / length, 0.0f, 1.0f);
    return rising ? t : 1 - t;
}

float Slope::heightAt(const glm::vec3& p) const {
    const float t = along(p), height = box.max.y - box.min.y;
    if (steps <= 0) return box.min.y + height * t;
    const int step =
        std::min(steps, static_cast<int>(std::floor(t * static_cast<float>(steps))) + 1);
    return box.min.y + height * static_cast<float>(step) / static_cast<float>(steps);
}

Bounds Slope::under(const glm::vec3& p) const {
    Bounds b = box;
    b.max.y = heightAt(p);
    return b;
}

bool Slope::contains(const glm::vec3& p) const {
    return strictlyInside(p, box) && p.y < heightAt(p);
}

std::vector<Bounds> Slope::stepBoxes() const {
    std::vector<Bounds> out;
    const float length = box.max[axis] - box.min[axis], height = box.max.y - box.min.y;
    for (int k = 1; k <= steps; ++k) {
        const float n = static_cast<float>(steps);
        // Step k covers the k-th slice of the run, counted from the foot.
        float lo = static_cast<float>(k - 1) / n, hi = static_cast<float>(k) / n;
        if (!rising) std::tie(lo, hi) = std::pair(1 - hi, 1 - lo);
        Bounds b = box;
        b.min[axis] = box.min[axis] + length * lo;
        b.max[axis] = box.min[axis] + length * hi;
        b.max.y = box.min.y + height * static_cast<float>(k) / n;
        out.push_back(b);
    }
    return out;
}

std::optional<float> Slope::raycast(const glm::vec3& o, const glm::vec3& d, float maxDist) const {
    if (steps > 0) {
        std::optional<float> best;
        for (const Bounds& b : stepBoxes())
            if (auto t = b.rayHit(o, d, maxDist); t && (!best || *t < *best)) best = t;
        return best;
    }
    // The box's slabs cut by the plane of the top: y <= foot + height * along(p).
    float tmin = 0, tmax = maxDist;
    auto clip = [&](const glm::vec3& n, float c) {  // keeps the part of the ray where n.p <= c
        const float denom = glm::dot(n, d), dist = c - glm::dot(n, o);
        if (std::abs(denom) < 1e-8f) return dist >= 0;
        const float t = dist / denom;
        if (denom < 0)
            tmin = std::max(tmin, t);
        else
            tmax = std::min(tmax, t);
        return tmin <= tmax;
    };
    const float length = box.max[axis] - box.min[axis], height = box.max.y - box.min.y;
    glm::vec3 n{0.0f};
    n.y = 1;
    n[axis] = (rising ? -1.0f : 1.0f) * height / std::max(length, 1e-6f);
    const float c = box.min.y + n[axis] * (rising ? box.min[axis] : box.max[axis]);
    for (int i = 0; i < 3; ++i) {
        glm::vec3 e{0.0f};
        e[i] = 1;
        if (!clip(e, box.max[i]) || !clip(-e, -box.min[i])) return std::nullopt;
    }
    if (!clip(n, c)) return std::nullopt;
    return tmin;
}

Slope RampCollider::slope() const { return {bounds(), axis == 0 ? 0 : 2, rising, steps}; }

Bounds RampCollider::bounds() const {
    glm::vec3 s = glm::abs(transform().lossyScale());
    glm::vec3 c = transform().position() + center * s;
    glm::vec3 half = size * s * 0.5f;
    return {c - half, c + half};
}

std::optional<float> RampCollider::raycast(const glm::vec3& origin, const glm::vec3& dir,
                                           float maxDistance) const {
    return slope().raycast(origin, dir, maxDistance);
}

bool RampCollider::overlapsSphere(const glm::vec3& c, float radius) const {
    Bounds b = slope().under(c);
    return glm::length(glm::clamp(c, b.min, b.max) - c) <= radius;
}

bool RampCollider::contains(const glm::vec3& p) const { return slope().contains(p); }

std::optional<float> Collider::raycast(const glm::vec3& origin, const glm::vec3& dir,
                                       float maxDistance) const {
    return bounds().rayHit(origin, dir, maxDistance);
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
    const bool wasGrounded = grounded_;
    const float climb = std::max(stepOffset, 0.0f);
    glm::bvec3 blocked = sweep(world(), *this, motion, climb);
    grounded_ = blocked.y && motion.y < 0;
    if (grounded_ || !wasGrounded || motion.y > 0 || climb <= 0) return;
    // Down a ramp or a step the ground falls away faster than a walker drops in a frame: it
    // keeps to it; off a higher edge it falls.
    const glm::vec3 before = transform().position();
    if (sweep(world(), *this, {0, -climb, 0}).y)
        grounded_ = true;
    else
        transform().setPosition(before);
}

// No time step enters here: a force of 10 on a mass of 2 adds 5 to the velocity at once. The lower
// limit avoids dividing by zero.
void Rigidbody::addForce(const glm::vec3& force) { velocity += force / std::max(mass, 1e-4f); }

std::optional<RaycastHit> Physics::raycast(World& world, const glm::vec3& origin,
                                           const glm::vec3& direction, float maxDistance,
                                           const GameObject* ignore) {
    if (glm::length(direction) < 1e-8f) return std::nullopt;
    glm::vec3 d = glm::normalize(direction);
    std::optional<RaycastHit> best;
    for (Collider* c : world.colliders()) {
        if (!live(*c) || c->isTrigger || (ignore && within(&c->gameObject(), ignore))) continue;
        // A ray leaves whatever it starts inside: a shot from within a crowd is not wasted on
        // a neighbour's body.
        if (c->contains(origin)) continue;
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
