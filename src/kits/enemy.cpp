/*
 * Runs an enemy soldier that senses its target, picks a state, and moves and shoots to suit. Each
 * frame, update measures the target's motion, looks when a look is due, lets think choose state
 * and goal, and has stepBody move the body; think relies on what the latest look left in sees_ and
 * lastKnown_. Damage and noise come in from outside and can change the state too. A navigation
 * agent plans the path while the character controller does the real moving, so the agent is put
 * back on the body after each step. Death ends all of this and removes the agent.
 */
#include "kits/enemy.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <limits>

#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace kits {
namespace {

constexpr glm::vec3 kEyeHeight{0, 0.6f, 0};
constexpr float kLookInterval = 0.2f;  // seconds between looks
constexpr float kLoseSight = 1.5f;     // seconds out of sight before it goes searching
constexpr float kSearchTime = 10.0f;   // seconds it searches before it goes back to patrol
constexpr float kCoverTime = 2.5f;     // seconds it stays down in cover
constexpr float kCoverReach = 20.0f;   // how far it runs for cover
constexpr float kNearbySense = 3.0f;   // this close it notices the target behind it too
constexpr float kRepath = 0.75f;       // a goal moved this far is asked for again
constexpr float kStuckTime = 2.0f;     // seconds without headway before it asks again

// True for root itself and for anything beneath it, so striking a child collider of the target
// counts as striking the target.
bool within(const engine::GameObject* o, const engine::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Drops the height, so that distances and headings are measured along the ground and a soldier
// turned by them stays upright.
glm::vec3 flat(glm::vec3 v) {
    v.y = 0;
    return v;
}

// How far the object's position lies above its feet: a body 2 high with its centre at 0 gives 1.
// Navigation works with points on the ground, so this is subtracted from positions handed to it.
float feetOffset(const engine::GameObject& o) {
    auto* body = o.getComponent<engine::CharacterController>();
    return body ? body->height * 0.5f - body->center.y : 1.0f;
}

}  // namespace

const char* stateName(EnemyState state) {
    switch (state) {
        case EnemyState::Idle:
            return "Idle";
        case EnemyState::Patrol:
            return "Patrol";
        case EnemyState::Alert:
            return "Alert";
        case EnemyState::Attack:
            return "Attack";
        case EnemyState::TakeCover:
            return "TakeCover";
        case EnemyState::Search:
            return "Search";
    }
    // Reached only by a value outside the enum.
    return "Idle";
}

// Each enemy compares the distance with its own hearingRange, so one noise may wake some and not
// others.
void makeNoise(engine::World& world, const glm::vec3& where) {
    for (Enemy* e : world.findObjectsOfType<Enemy>()) e->hear(where);
}

// A survivor runs for cover if its kind does so and a spot is found; otherwise it becomes alert,
// unless it is already fighting or in cover.
void Enemy::applyDamage(float amount) {
    if (dead_) return;
    hitPoints -= amount;
    if (hitPoints <= 0) {
        die();
        return;
    }
    // A hit from any distance gives the shooter away.
    if (engine::GameObject* t = target.get()) lastKnown_ = t->transform().position();
    if (coversWhenHit() && state_ != EnemyState::TakeCover) {
        glm::vec3 spot;
        if (findCover(lastKnown_, spot)) {
            // TakeCover walks to goal_, so the spot must be stored before think runs in that
            // state.
            goal_ = spot;
            setState(EnemyState::TakeCover);
            return;
        }
    }
    if (state_ != EnemyState::Attack && state_ != EnemyState::TakeCover)
        setState(EnemyState::Alert);
}

void Enemy::hear(const glm::vec3& where) {
    if (dead_ || glm::length(where - transform().position()) > hearingRange) return;
    lastKnown_ = where;
    // In a fight or in cover the state stays, but lastKnown_ has moved: an attacker that sees
    // nothing now turns to the noise.
    if (state_ == EnemyState::Idle || state_ == EnemyState::Patrol || state_ == EnemyState::Search)
        setState(EnemyState::Alert);
}

void Enemy::die() {
    // Set before the death handlers run, so that further damage returns at once and cannot make
    // the enemy die twice.
    dead_ = true;
    // Needs the agent's id, so it comes before the agent is removed.
    halt();
    if (engine::Navigation* nav = nav_.get()) nav->removeAgent(agent_);
    agent_ = -1;
    if (auto* body = gameObject().getComponent<engine::CharacterController>())
        body->setEnabled(false);  // shots and blasts pass through the body from now on
    engine::guarded(*this, "onDeath", [&] { onDeath.invoke(); });
    died();
    startRoutine(removeBody());
}

engine::Routine Enemy::removeBody() {
    co_await engine::WaitForSeconds{corpseTime};
    // Switched off, not destroyed: the component remains, with dead_ still set.
    gameObject().setActive(false);
}

void Enemy::onDestroy() {
    if (engine::Navigation* nav = nav_.get()) nav->removeAgent(agent_);
    agent_ = -1;
}

void Enemy::setState(EnemyState state) {
    // Entering the current state again must not restart its clock, since think measures its time
    // limits with stateTime. Listeners therefore hear of real changes only, and they run after
    // state_ and stateSince_ are updated.
    if (state == state_) return;
    state_ = state;
    stateSince_ = world().clock().time();
    onStateChanged.invoke(state);
}

float Enemy::stateTime() const { return float(world().clock().time() - stateSince_); }

void Enemy::start() {
    if (!target)
        if (engine::GameObject* player = world().findWithTag("Player")) target = player->handle();
    // The first shot comes one interval after the enemy wakes.
    nextShot_ = world().clock().time() + fireInterval;
    // Contact counts from now, so a soldier does not start hunting in its first frame.
    stateSince_ = lastContact_ = world().clock().time();
    home_ = transform().position();
    // Without a route of its own, a soldier named "Guard" takes the points under "GuardPatrol",
    // looked up below the same parent, in child order.
    if (engine::GameObject* parent = gameObject().parent(); parent && patrolRoute.empty())
        if (engine::GameObject* route = parent->findChild(gameObject().name + "Patrol"))
            for (engine::GameObject* point : route->children())
                patrolRoute.push_back(point->transform().position());
    side_ = engine::Random::value() < 0.5f ? -1 : 1;
    // Looks are spread over the frames so that a squad does not look all at once.
    nextLook_ = world().clock().time() + engine::Random::value() * kLookInterval;
    // The level is the top of the soldier's hierarchy: its mesh covers all of the level.
    engine::GameObject* level = gameObject().parent();
    while (level && level->parent()) level = level->parent();
    engine::Navigation& nav = engine::Navigation::of(world(), level);
    nav_ = engine::handle(nav);
    glm::vec3 feet = home_ - glm::vec3(0, feetOffset(gameObject()), 0);
    agent_ = nav.addAgent(feet, 0.5f, std::max(speed, 0.0f));
}

float Enemy::hitChance() const {
    const engine::GameObject* t = target.get();
    if (!t) return 0;
    float distance = glm::length(flat(t->transform().position() - transform().position()));
    // Distance lowers the chance, but never below a fifth of accuracy: accuracy 0.8, range 20 and
    // a target 10 away give 0.8 * 0.75 = 0.6. The small addend avoids dividing by zero when range
    // is 0.
    float chance = accuracy * std::clamp(1.0f - distance / (range * 2.0f + 1e-3f), 0.2f, 1.0f);
    // A target running at 4 units per second divides that 0.6 by 1.6, giving 0.375. One that has
    // stood still for over a second raises it to 0.75 instead.
    chance /= 1.0f + targetSpeed_ * 0.15f;
    if (targetStill_ > 1.0f) chance = std::min(1.0f, chance * 1.25f);
    return std::clamp(chance, 0.0f, 1.0f);
}

void Enemy::trackTarget() {
    float dt = world().clock().deltaTime();
    engine::GameObject* t = target.get();
    if (!t || dt <= 0) return;
    glm::vec3 now = t->transform().position();
    float speedNow = glm::length(flat(now - targetWas_)) / dt;
    targetWas_ = now;
    // Smoothed over several frames: at a frame time of 0.05 s a fifth of the gap is closed. The
    // cap of 20 limits how much a sudden jump in position can spoil the aim.
    targetSpeed_ += (std::min(speedNow, 20.0f) - targetSpeed_) * std::min(1.0f, dt * 4);
    targetStill_ = speedNow < 0.1f ? targetStill_ + dt : 0;
}

// Tests distance, then the view angle, then the line of sight. sees_ is cleared first, so each
// early return means unseen, while lastKnown_ and lastSeen_ keep the last sighting.
void Enemy::look() {
    engine::GameObject* t = target.get();
    sees_ = false;
    if (!t) return;
    glm::vec3 me = transform().position() + kEyeHeight;
    glm::vec3 at = t->transform().position() + kEyeHeight;
    glm::vec3 to = at - me;
    float distance = glm::length(flat(to));
    if (distance > sightRange) return;
    glm::vec3 facing = flat(transform().forward());
    if (distance > kNearbySense && glm::length(facing) > 1e-4f) {
        float cosine = glm::dot(glm::normalize(facing), flat(to) / std::max(distance, 1e-4f));
        // With a fieldOfView of 120 degrees the limit is cos 60 = 0.5, and a smaller cosine lies
        // outside the view.
        if (cosine < std::cos(glm::radians(fieldOfView * 0.5f))) return;
    }
    // Reaches one unit beyond the target's eye point, to meet a collider whose surface lies
    // slightly behind it. The first thing struck must belong to the target, so a wall between them
    // hides it.
    auto hit = engine::Physics::raycast(world(), me, to, glm::length(to) + 1, &gameObject());
    sees_ = hit && within(&hit->collider->gameObject(), t);
    if (sees_) {
        lastKnown_ = t->transform().position();
        lastSeen_ = world().clock().time();
    }
}

glm::vec3 Enemy::fightingPosition(const glm::vec3& at) {
    // Straight in, stopping short.
    glm::vec3 from = flat(transform().position() - at);
    float d = glm::length(from);
    // Already close enough, it holds its ground and does not back away. The second test keeps the
    // division below from a zero length.
    if (d <= stopDistance || d < 1e-4f) return transform().position();
    return at + from / d * stopDistance;
}

// Chooses the nearest usable spot on the far side of a box from the threat at `from`. On false,
// `spot` is left as it was.
bool Enemy::findCover(const glm::vec3& from, glm::vec3& spot) const {
    const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    glm::vec3 me = transform().position();
    float best = std::numeric_limits<float>::max();
    for (engine::Collider* c : world().colliders()) {
        if (c->isTrigger || !c->isActiveAndEnabled() || !dynamic_cast<engine::BoxCollider*>(c))
            continue;
        engine::Bounds b = c->bounds();
        // Cover stands on the ground and hides a crouching body; floors and roofs do not.
        if (b.max.y - b.min.y < 0.9f || b.min.y > me.y || b.max.y < me.y - 0.2f) continue;
        glm::vec3 centre = b.center();
        glm::vec3 away = flat(centre - from);
        if (glm::length(away) < 1e-3f) continue;
        away = glm::normalize(away);
        glm::vec3 half = (b.max - b.min) * 0.5f;
        // The box's half size along `away`, plus one unit of room for the body. A box 4 wide in x
        // and 1 deep in z gives 2 + 1 = 3 straight along x, and about 2.77 on the diagonal.
        float reach = std::abs(away.x) * half.x + std::abs(away.z) * half.z + 1.0f;
        glm::vec3 candidate{centre.x + away.x * reach, me.y, centre.z + away.z * reach};
        float d = glm::length(flat(candidate - me));
        // Spots no better than the best so far are dropped before the mesh and ray tests.
        if (d > kCoverReach || d >= best) continue;
        if (mesh) {
            auto on = mesh->nearest(candidate - glm::vec3(0, feetOffset(gameObject()), 0));
            // Ground more than one unit to the side means the spot itself cannot be stood on.
            if (!on || glm::length(flat(*on - candidate)) > 1.0f) continue;
        }
        // The box must really stand between the spot and the threat.
        if (!c->raycast(candidate, glm::normalize(from - candidate), glm::length(from - candidate)))
            continue;
        best = d;
        spot = candidate;
    }
    return best < std::numeric_limits<float>::max();
}

void Enemy::walkTo(const glm::vec3& where, float pace) {
    pace = std::max(pace, 0.0f);
    // think calls this every frame, so small goal changes at the same pace keep the current path.
    // The comparison uses asked_ because goal_ may have been shifted onto the mesh, and a goal off
    // the mesh would then be requested again each frame.
    if (walking_ && glm::length(flat(where - asked_)) < kRepath && pace == pace_) return;
    // TakeCover passes goal_ itself as `where`, so changing goal_ below changes `where` as well.
    asked_ = goal_ = where;
    // A goal off the walkable ground (inside a wall, past the edge) becomes the nearest point on
    // it, so that the soldier can get there and knows when it has.
    if (const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr) {
        glm::vec3 lift{0, feetOffset(gameObject()), 0};
        if (auto on = mesh->nearest(where - lift, {4, 4, 4})) goal_ = {on->x, where.y, on->z};
    }
    walking_ = true;
    // A new request gets its own retry before the soldier gives up.
    stuckTries_ = 0;
    pace_ = pace;
    if (engine::Navigation* nav = nav_.get(); nav && agent_ >= 0) {
        nav->setMaxSpeed(agent_, pace);
        nav->setTarget(agent_, where - glm::vec3(0, feetOffset(gameObject()), 0));
    }
}

void Enemy::halt() {
    if (!walking_) return;
    walking_ = false;
    if (engine::Navigation* nav = nav_.get(); nav && agent_ >= 0) nav->stop(agent_);
}

void Enemy::face(const glm::vec3& where) {
    glm::vec3 to = flat(where - transform().position());
    if (glm::length(to) > 1e-3f) transform().lookAt(transform().position() + to);
}

// Moves the body where the crowd steered it (or straight at the goal without a mesh), then
// tells the crowd where the body really got to.
void Enemy::stepBody() {
    float dt = world().clock().deltaTime();
    auto* body = gameObject().getComponent<engine::CharacterController>();
    if (!body) return;
    glm::vec3 me = transform().position();
    glm::vec3 step{0.0f};
    engine::Navigation* nav = nav_.get();
    if (nav && agent_ >= 0) {
        glm::vec3 wanted = nav->agentPosition(agent_);
        step = flat(wanted - me);
        // Limits the catch-up with an agent that has run ahead: at pace 4 and a frame time of 0.02
        // s the body moves at most 0.12 + 0.05 = 0.17 units, so it never jumps.
        float most = std::max(speed, pace_) * 1.5f * dt + 0.05f;
        if (glm::length(step) > most) step = glm::normalize(step) * most;
    } else if (walking_) {
        glm::vec3 to = flat(goal_ - me);
        float d = glm::length(to);
        // The last step is cut to the distance left, so the body does not overshoot and turn back.
        if (d > 1e-3f) step = to / d * std::min(pace_ * dt, d);
    }
    // A body that has made no way for a while asks the crowd for its path afresh.
    double now = world().clock().time();
    // Only half a unit of real movement counts as headway; trembling against a wall does not reset
    // the clock.
    if (!walking_ || glm::length(flat(me - progressAt_)) > 0.5f) {
        progressAt_ = me;
        progressSince_ = now;
    } else if (now - progressSince_ > kStuckTime) {
        progressSince_ = now;
        // Asked once more, then it gives up on that goal and counts itself there.
        if (++stuckTries_ > 1 || !nav || agent_ < 0) {
            halt();
        } else {
            nav->stop(agent_);
            nav->setTarget(agent_, goal_ - glm::vec3(0, feetOffset(gameObject()), 0));
        }
    }
    if (glm::length(step) > 1e-5f) {
        body->move(step);
        // An attacker has already been turned by think and must keep facing its target while it
        // walks.
        if (state_ != EnemyState::Attack) face(me + step * 10.0f);
    }
    if (nav && agent_ >= 0) nav->placeAgent(agent_, transform().position());
}

void Enemy::think() {
    engine::GameObject* t = target.get();
    double now = world().clock().time();
    glm::vec3 me = transform().position();
    // Not walking counts as arrived, so a walk given up by stepBody also lets the state move on.
    // The values are read at each call, so after a walkTo the new goal is judged.
    auto arrived = [&] { return !walking_ || glm::length(flat(goal_ - me)) < 1.0f; };
    // Sight overrides each state except TakeCover, which runs to its own end.
    if (sees_ && state_ != EnemyState::TakeCover) setState(EnemyState::Attack);
    // Only idling and patrolling let the hunt timer run; the other states keep resetting it.
    if (state_ != EnemyState::Idle && state_ != EnemyState::Patrol) lastContact_ = now;
    if (t && now - lastContact_ > huntAfter) {
        // Roughly where the target is: the squad has a fair idea of the ground it holds.
        float a = engine::Random::value() * 6.2831853f;
        lastKnown_ = t->transform().position() + glm::vec3(std::cos(a), 0, std::sin(a)) * 6.0f;
        lastContact_ = now;
        // Makes arrived() true, so the Search case below picks a spot around the new lastKnown_ in
        // this same frame.
        walking_ = false;
        setState(EnemyState::Search);
    }

    switch (state_) {
        case EnemyState::Idle:
            halt();
            // The limit is drawn anew at each check: no rest ends before 1.5 s, and none outlasts
            // the first check after 3.5 s.
            if (stateTime() > 1.5f + engine::Random::value() * 2.0f) {
                if (!patrolRoute.empty()) {
                    walkTo(patrolRoute[nextPoint_ % patrolRoute.size()], speed * 0.7f);
                    nextPoint_ = (nextPoint_ + 1) % patrolRoute.size();
                    setState(EnemyState::Patrol);
                } else if (patrolRadius > 0) {
                    float a = engine::Random::value() * 6.2831853f;
                    // Between 0.4 and 1 times the radius, so a patrolRadius of 10 sends it 4 to 10
                    // units from home and not just a step away.
                    float r = patrolRadius * (0.4f + 0.6f * engine::Random::value());
                    walkTo(home_ + glm::vec3(std::cos(a) * r, 0, std::sin(a) * r), speed * 0.5f);
                    setState(EnemyState::Patrol);
                }
            }
            break;
        case EnemyState::Patrol:
            // The time limit ends a walk that never gets there.
            if (arrived() || stateTime() > 30.0f) setState(EnemyState::Idle);
            break;
        case EnemyState::Alert:
            // It hurries towards a fight it heard or felt.
            face(lastKnown_);
            walkTo(lastKnown_, fightingPace() * 1.25f);
            if (arrived()) {
                walking_ = false;
                setState(EnemyState::Search);
            }
            break;
        case EnemyState::Attack:
            if (!t) {
                setState(EnemyState::Search);
                break;
            }
            face(sees_ ? t->transform().position() : lastKnown_);
            // A brief loss of sight does not end the fight: until the limit it keeps closing in on
            // the last known place.
            if (!sees_ && now - lastSeen_ > kLoseSight) {
                setState(EnemyState::Search);
                break;
            }
            walkTo(fightingPosition(lastKnown_), fightingPace());
            if (sees_ && glm::length(flat(t->transform().position() - me)) <= range &&
                now >= nextShot_) {
                // Counted from this shot and not from the time it was due, so a long wait does not
                // save up a burst.
                nextShot_ = now + fireInterval;
                shootAt(*t);
            }
            break;
        case EnemyState::TakeCover:
            walkTo(goal_, speed * 1.3f);
            if (arrived()) {
                face(lastKnown_);
                // The 3.5 s include the run, so a soldier that took longer comes out as soon as it
                // arrives. The 8 s limit below frees one that cannot reach its spot.
                if (stateTime() > kCoverTime + 1.0f) setState(EnemyState::Attack);
            } else if (stateTime() > 8.0f) {
                setState(EnemyState::Attack);
            }
            break;
        case EnemyState::Search:
            if (arrived()) {
                // Checked only on arrival, so the current leg is finished first. Until then it
                // wanders between points 4 units around lastKnown_.
                if (stateTime() > kSearchTime) {
                    walkTo(home_, speed * 0.5f);
                    setState(EnemyState::Patrol);
                    break;
                }
                float a = engine::Random::value() * 6.2831853f;
                walkTo(lastKnown_ + glm::vec3(std::cos(a) * 4, 0, std::sin(a) * 4), speed * 0.7f);
            }
            break;
    }
}

void Enemy::update() {
    float dt = world().clock().deltaTime();
    if (dead_ || dt <= 0) return;
    trackTarget();
    if (world().clock().time() >= nextLook_) {
        nextLook_ = world().clock().time() + kLookInterval;
        look();
    }
    think();
    stepBody();
}

void Enemy::shootAt(engine::GameObject& t) {
    glm::vec3 from = transform().position() + kEyeHeight;
    glm::vec3 aim = t.transform().position();
    // A miss goes past the target's shoulder: it can still hit whatever stands behind.
    if (engine::Random::value() >= hitChance()) {
        glm::vec3 to = flat(aim - from);
        // The level direction at right angles to the shot: firing along x moves the aim 1.2 units
        // along z, to either side, and 0.8 up. A target straight above or below has no side, so x
        // is used.
        glm::vec3 across = glm::length(to) > 1e-4f ? glm::normalize(glm::vec3(-to.z, 0, to.x))
                                                   : glm::vec3(1, 0, 0);
        aim += across * (engine::Random::value() < 0.5f ? -1.2f : 1.2f) + glm::vec3(0, 0.8f, 0);
    }
    const float reach = range * 1.5f;
    auto hit = engine::Physics::raycast(world(), from, aim - from, reach, &gameObject());
    Shot shot;
    shot.from = from;
    const glm::vec3 along = aim - from;
    // A shot that strikes nothing ends at full reach, and one without a direction ends where it
    // began, which avoids normalizing a zero vector.
    shot.to = hit                          ? hit->point
              : glm::length(along) > 1e-4f ? from + glm::normalize(along) * reach
                                           : from;
    // What the ray struck decides, not the draw: a wall in the way stops a well-aimed shot.
    // Anything other than the target takes no damage, so soldiers do not hurt each other.
    if (hit && within(&hit->collider->gameObject(), &t)) {
        shot.hit = true;
        if (Damageable* d = findDamageable(hit->collider->gameObject())) d->applyDamage(damage);
    }
    // Count and shot are stored before the event, so its handlers find them up to date.
    ++shotsFired_;
    lastShot_ = shot;
    onShot.invoke(lastShot_);
}

}  // namespace kits
