#include "kits/enemy.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace kits {
namespace {

constexpr glm::vec3 kEyeHeight{0, 0.6f, 0};

bool within(const engine::GameObject* o, const engine::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

void Enemy::applyDamage(float amount) {
    if (dead_) return;
    hitPoints -= amount;
    if (hitPoints <= 0) die();
}

void Enemy::die() {
    dead_ = true;
    if (auto* body = gameObject().getComponent<engine::CharacterController>())
        body->setEnabled(false);  // shots and blasts pass through the body from now on
    engine::guarded(*this, "onDeath", [&] { onDeath.invoke(); });
    died();
    startRoutine(removeBody());
}

engine::Routine Enemy::removeBody() {
    co_await engine::WaitForSeconds{corpseTime};
    gameObject().setActive(false);
}

void Enemy::start() {
    if (!target)
        if (engine::GameObject* player = world().findWithTag("Player")) target = player->handle();
    // The first shot comes one interval after the enemy wakes.
    nextShot_ = world().clock().time() + fireInterval;
}

void Enemy::update() {
    float dt = world().clock().deltaTime();
    engine::GameObject* t = target.get();
    if (dead_ || dt <= 0 || !t) return;
    glm::vec3 me = transform().position();
    glm::vec3 to = t->transform().position() - me;
    to.y = 0;
    float distance = glm::length(to);
    if (distance > sightRange || distance < 1e-4f) return;
    transform().lookAt(me + to);
    if (distance > stopDistance)
        if (auto* body = gameObject().getComponent<engine::CharacterController>())
            body->move(to / distance * std::min(speed * dt, distance - stopDistance));
    if (distance <= range && world().clock().time() >= nextShot_) {
        nextShot_ = world().clock().time() + fireInterval;
        shootAt(*t);
    }
}

void Enemy::shootAt(engine::GameObject& t) {
    glm::vec3 from = transform().position() + kEyeHeight;
    glm::vec3 dir = t.transform().position() - from;
    auto hit = engine::Physics::raycast(world(), from, dir, range * 1.5f, &gameObject());
    if (hit && within(&hit->collider->gameObject(), &t))
        if (Damageable* d = findDamageable(hit->collider->gameObject())) d->applyDamage(damage);
}

}  // namespace kits
