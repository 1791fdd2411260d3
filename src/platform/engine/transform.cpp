/*
 * Stores position, rotation and scale relative to the parent and works out world values on demand
 * by recursing up the parent chain. Nothing is cached, so moving a parent carries its children
 * along at the next read. World setters go the other way: they undo the parent's transform and
 * write only the local fields.
 */
#include "platform/engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine/game_object.h"

namespace engine {
namespace {
const Transform* parentOf(const GameObject& o) {
    return o.parent() ? &o.parent()->transform() : nullptr;
}
}  // namespace

glm::quat Transform::fromEuler(const glm::vec3& d) {
    // z first, then x, then y, about fixed axes: q = qy * qx * qz.
    glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m = Ry * Rx * Rz; m[col][row].
    float sx = -m[2][1];
    // Rounding can push the value slightly past 1, where asin would give NaN.
    sx = glm::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = 90 or 270 degrees, y and z turn about the same axis and only their combination
        // can be recovered. All of it goes to y: (90, 30, 10) reads back as (90, 20, 0).
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Negative angles wrap upward, so -30 reads as 330.
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0) deg[i] += 360.0f;
    return deg;
}

glm::mat4 Transform::localToWorld() const {
    // Read right to left: scale first, then rotate, then move.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) *
                      glm::mat4_cast(localRotation) * glm::scale(glm::mat4(1.0f), localScale);
    const Transform* p = parentOf(*owner_);
    return p ? p->localToWorld() * local : local;
}

glm::vec3 Transform::position() const {
    const Transform* p = parentOf(*owner_);
    return p ? glm::vec3(p->localToWorld() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::setPosition(const glm::vec3& world) {
    const Transform* p = parentOf(*owner_);
    // The inverse exists only while no parent scale is zero on an axis.
    localPosition = p ? glm::vec3(glm::inverse(p->localToWorld()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
    const Transform* p = parentOf(*owner_);
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::setRotation(const glm::quat& world) {
    const Transform* p = parentOf(*owner_);
    localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(fromEuler(d)); }
glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { localRotation = fromEuler(d); }

glm::vec3 Transform::lossyScale() const {
    const Transform* p = parentOf(*owner_);
    // Multiplied axis by axis, with rotations between the levels left out.
    return p ? p->lossyScale() * localScale : localScale;
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Transform::translate(const glm::vec3& delta, Space space) {
    // A Self delta is turned by the rotation but not scaled, so its length stays in world units.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(const glm::vec3& eulerDegrees, Space space) {
    glm::quat q = fromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        localRotation = localRotation * q;
    else
        setRotation(q * rotation());
}

void Transform::rotate(const glm::vec3& axis, float degrees, Space space) {
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (space == Space::Self)
        localRotation = localRotation * q;
    else
        setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction to normalize, so the rotation stays
    // as it is.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // glm's quatLookAt looks down -z; our forward is +z.
    setRotation(glm::quatLookAtLH(dir, worldUp));
}

}  // namespace engine
