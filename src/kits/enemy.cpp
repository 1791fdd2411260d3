#include "kits/enemy.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <limits>
#include <optional>

#include "kits/grenade.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"

namespace kits {
namespace {

constexpr glm::vec3 kEyeHeight{0, 0.6f, 0};
constexpr float kLookInterval = 0.1f;  // seconds between looks
constexpr float kLoseSight = 1.5f;     // seconds out of sight before it goes searching
constexpr float kSearchTime = 10.0f;   // seconds it searches before it goes back to patrol
constexpr float kCoverTime = 2.5f;     // seconds it stays down in cover
constexpr float kCoverReach = 20.0f;   // how far it runs for cover
constexpr float kNearbySense = 3.0f;   // this close it notices the target behind it too
constexpr float kRepath = 0.75f;       // a goal moved this far is asked for again
constexpr float kStuckTime = 1.0f;     // seconds without headway before it asks again
constexpr float kMostClimb = 8.0f;     // units a second a body goes up or down at most
// Each wall between a noise and the ear cuts how far it carries to a quarter (some 12 dB).
constexpr float kWallMuffle = 4.0f;
constexpr float kEarError = 0.1f;  // a noise is placed this far off, against its distance
// Where the target may be: this far round its last sign at first, growing by so much a second
// since, up to the widest.
constexpr float kSearchSpread = 3.0f;
constexpr float kSearchGrowth = 0.8f;
constexpr float kSearchWidest = 30.0f;
constexpr float kAimCone = 10.0f;      // degrees off its target it still fires
constexpr float kSuppressTime = 3.0f;  // support fires at a vanished target this long
constexpr float kThrowNearest = 5.0f;  // a grenade goes this far at the least
constexpr float kThrowFurthest = 22.0f;
constexpr float kThrowAgain = 8.0f;    // seconds between one soldier's throws
constexpr float kCampRadius = 3.0f;    // a target within this of one spot keeps to it
constexpr float kThrowElevation = 50;  // degrees: a lob that clears cover
constexpr float kEnemyGrenadeDamage = 100;
constexpr float kShellRadius = 0.15f;
constexpr float kBound = 10.0f;      // how far one move from cover to cover goes, about
constexpr float kBoundLeast = 1.5f;  // a move gains at least this much ground (or gives it up)
constexpr float kSpotTaken = 1.5f;   // a comrade this near a spot, or going there, has it
constexpr float kFlankHop = 12.0f;   // the longest leg of a flank route
constexpr int kFlankHops = 6;
constexpr float kRetryCover = 1.5f;  // seconds before it looks again when no cover fits
// A target that has fired or hit in this long is a threat to move round from cover to cover;
// one that has not is walked straight up to.
constexpr float kThreatMemory = 8.0f;
constexpr int kSearchDraws = 8;            // places weighed for each next look
constexpr std::size_t kSearchMemory = 24;  // places it remembers having looked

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

glm::vec3 randomFlat(float radius) {
    float a = engine::Random::value() * 6.2831853f;
    // The square root spreads the points evenly over the disc.
    float r = radius * std::sqrt(engine::Random::value());
    return {std::cos(a) * r, 0, std::sin(a) * r};
}

bool inside(const glm::vec3& p, const engine::Bounds& box) {
    return glm::all(glm::greaterThanEqual(p, box.min)) && glm::all(glm::lessThanEqual(p, box.max));
}

// How many solid boxes lie between a noise and an ear; counting stops past `most`. A box that
// holds either end (the floor a grenade lies on) does not count.
int wallsBetween(engine::World& w, const glm::vec3& noise, const glm::vec3& ear, int most) {
    int walls = 0;
    for (engine::Collider* c : w.colliders()) {
        if (c->isTrigger || !dynamic_cast<engine::BoxCollider*>(c) || !c->isActiveAndEnabled())
            continue;
        engine::Bounds b = c->bounds();
        if (inside(noise, b) || inside(ear, b) || !b.crossedBy(noise, ear)) continue;
        if (++walls > most) break;
    }
    return walls;
}

// Where a shell thrown along `velocity` from `from` rests when its fuse has burnt, on flat
// ground at `ground`, moved as the physics step moves it: gravity and drag, and stopped on the
// ground it slides on.
glm::vec3 restingPlace(glm::vec3 from, glm::vec3 velocity, float ground, float fuse, float step,
                       float drag) {
    for (float t = 0; t < fuse; t += step) {
        velocity += engine::Physics::gravity * step;
        velocity *= 1.0f / (1.0f + drag * step);
        glm::vec3 next = from + velocity * step;
        if (next.y < ground) {
            next.y = ground;
            velocity.y = 0;
        }
        from = next;
    }
    return from;
}

bool calm(EnemyState s) {
    return s == EnemyState::Idle || s == EnemyState::Patrol || s == EnemyState::Search;
}

}  // namespace

const char* roleName(EnemyRole role) {
    switch (role) {
        case EnemyRole::Assault:
            return "assault";
        case EnemyRole::Flanker:
            return "flanker";
        case EnemyRole::Support:
            return "support";
        case EnemyRole::Grenadier:
            return "grenadier";
    }
    return "assault";
}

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

void makeNoise(engine::World& world, const glm::vec3& where, float loudness) {
    for (Enemy* e : world.findObjectsOfType<Enemy>()) e->hear(where, loudness);
}

void Enemy::applyDamage(float amount) {
    if (dead_) return;
    hitPoints -= amount;
    if (hitPoints <= 0) {
        die();
        return;
    }
    // A hit from any distance gives the shooter away.
    if (engine::GameObject* t = target.get()) noteSign(t->transform().position());
    lastThreat_ = world().clock().time();
    if (coversWhenHit() && state_ != EnemyState::TakeCover) {
        glm::vec3 spot;
        if (findCover(lastKnown_, spot)) {
            goal_ = spot;
            setState(EnemyState::TakeCover);
            return;
        }
    }
    if (state_ != EnemyState::Attack && state_ != EnemyState::TakeCover)
        setState(EnemyState::Alert);
}

bool Enemy::hear(const glm::vec3& where, float loudness) {
    if (dead_ || loudness <= 0) return false;
    glm::vec3 ear = transform().position() + kEyeHeight;
    float carries = hearingRange * loudness;
    float d = glm::length(where - ear);
    if (d > carries) return false;
    // The most walls it can carry through from here: one at a quarter of its reach, two at a
    // sixteenth.
    int most = int(std::floor(std::log(carries / std::max(d, 0.01f)) / std::log(kWallMuffle)));
    if (wallsBetween(world(), where, ear, most) > most) return false;
    // What it sees is better than what it hears.
    noteSign(sees_ ? lastKnown_ : where + randomFlat(d * kEarError));
    lastThreat_ = world().clock().time();
    if (calm(state_)) setState(EnemyState::Alert);
    return true;
}

void Enemy::die() {
    dead_ = true;
    halt();
    if (engine::Navigation* nav = nav_.get()) nav->removeAgent(agent_);
    agent_ = -1;
    if (auto* body = gameObject().getComponent<engine::CharacterController>())
        body->setEnabled(false);  // shots and blasts pass through the body from now on
    engine::guarded(*this, "onDeath", [&] { onDeath.invoke(); });
    std::vector<Enemy*> mates = squadMates();
    for (Enemy* mate : mates) mate->mateDown(int(mates.size()));
    // One of them calls it, the nearest.
    Enemy* caller = nullptr;
    for (Enemy* mate : mates)
        if (!caller || glm::length(mate->transform().position() - transform().position()) <
                           glm::length(caller->transform().position() - transform().position()))
            caller = mate;
    if (caller) caller->callOut("Man down!");
    died();
    startRoutine(removeBody());
}

engine::Routine Enemy::removeBody() {
    co_await engine::WaitForSeconds{corpseTime};
    // Switched off, not destroyed: the component remains, with dead_ still set.
    gameObject().setActive(false);
}

std::vector<Enemy*> Enemy::squadMates() const {
    std::vector<Enemy*> out;
    if (squad == 0) return out;
    for (Enemy* e : world().findObjectsOfType<Enemy>())
        if (e != this && !e->dead_ && e->squad == squad &&
            e->gameObject().parent() == gameObject().parent())
            out.push_back(e);
    return out;
}

// A squad that has lost as many as it has left falls back to cover, to fight on from there.
void Enemy::mateDown(int matesLeft) {
    ++matesLost_;
    if (matesLost_ < matesLeft + 1 || state_ == EnemyState::TakeCover || !known_) return;
    // Back from cover to cover, or at least down behind the nearest.
    if (moveToCover(true)) return;
    glm::vec3 spot;
    if (findCover(lastKnown_, spot)) {
        goal_ = spot;
        walking_ = false;
        setState(EnemyState::TakeCover);
    }
}

void Enemy::callOut(const std::string& line) {
    ++callOuts_;
    lastCallOut_ = line;
    onCallOut.invoke(lastCallOut_);
}

bool Enemy::reloading() const { return world().clock().time() < reloadedAt_; }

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
    rounds_ = magazine;
    campSince_ = nextGrenade_ = world().clock().time();
    stateSince_ = lastContact_ = lastSign_ = world().clock().time();
    home_ = lastKnown_ = transform().position();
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
    cover_ = engine::handle(CoverSpots::of(world(), level));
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
    const glm::vec3 moved = flat(now - targetWas_);
    float speedNow = glm::length(moved) / dt;
    targetWas_ = now;
    // What spoils an aim is a target crossing the sight; one that runs straight at the soldier
    // or away from it stays in the sights.
    glm::vec3 along = flat(now - transform().position());
    float crossing = speedNow;
    if (glm::length(along) > 1e-3f) {
        along = glm::normalize(along);
        crossing = glm::length(moved - along * glm::dot(moved, along)) / dt;
    }
    targetSpeed_ += (std::min(crossing, 20.0f) - targetSpeed_) * std::min(1.0f, dt * 4);
    targetStill_ = speedNow < 0.1f ? targetStill_ + dt : 0;
}

bool Enemy::inView(const engine::GameObject& t) const {
    glm::vec3 me = transform().position() + kEyeHeight;
    glm::vec3 at = t.transform().position() + kEyeHeight;
    glm::vec3 to = at - me;
    float distance = glm::length(flat(to));
    if (distance > sightRange) return false;
    glm::vec3 facing = flat(transform().forward());
    if (distance > kNearbySense && glm::length(facing) > 1e-4f) {
        float cosine = glm::dot(glm::normalize(facing), flat(to) / std::max(distance, 1e-4f));
        if (cosine < std::cos(glm::radians(fieldOfView * 0.5f))) return false;
    }
    // It sees past a comrade in the line: a body hides little of the target beside it.
    const engine::GameObject* skip = &gameObject();
    for (int comrades = 0; comrades < 4; ++comrades) {
        auto hit = engine::Physics::raycast(world(), me, at - me, glm::length(at - me) + 1, skip);
        if (!hit) return false;
        const engine::GameObject& struck = hit->collider->gameObject();
        if (within(&struck, &t)) return true;
        if (!struck.getComponent<Enemy>()) return false;
        me = hit->point;
        skip = &struck;
    }
    return false;
}

void Enemy::look() {
    engine::GameObject* t = target.get();
    if (!t || !inView(*t)) {
        sees_ = spotting_ = false;
        return;
    }
    double now = world().clock().time();
    // A target that comes into view afresh takes the soldier its reaction time to take in; the
    // next look comes just then.
    if (!sees_ && now - lastSeen_ > kLoseSight) {
        if (!spotting_) {
            spotting_ = true;
            spottedAt_ = now;
            nextLook_ = now + reactionTime;
            return;
        }
        if (now - spottedAt_ < reactionTime - 1e-4) return;
    }
    spotting_ = false;
    sees_ = true;
    lastSeen_ = now;
    targetFacing_ = flat(t->transform().forward());
    noteSign(t->transform().position());
}

void Enemy::rememberSearched(const glm::vec3& at) {
    if (searched_.size() >= kSearchMemory) searched_.erase(searched_.begin());
    searched_.push_back(at);
}

void Enemy::noteSign(const glm::vec3& at) {
    if (!known_ || glm::length(flat(at - campAt_)) > kCampRadius) {
        campAt_ = at;
        campSince_ = world().clock().time();
    }
    lastKnown_ = at;
    lastSign_ = world().clock().time();
    known_ = true;
    hunting_ = false;
    searched_.clear();  // a fresh sign: the search starts over round it
}

float Enemy::searchRadius() const {
    float since = float(world().clock().time() - lastSign_);
    return std::min(kSearchSpread + kSearchGrowth * std::max(since, 0.0f), kSearchWidest);
}

glm::vec3 Enemy::walkGoal() const { return walking_ ? goal_ : transform().position(); }

// The next place to look, within `radius` of `around` and on the walkable ground: of a few
// draws, the one furthest from where it has looked already, so that the search sweeps the
// ground rather than pace one corner.
glm::vec3 Enemy::searchSpot(const glm::vec3& around, float radius) const {
    const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    glm::vec3 lift{0, feetOffset(gameObject()), 0};
    std::optional<glm::vec3> best;
    float bestScore = -1;
    for (int draw = 0; draw < kSearchDraws; ++draw) {
        glm::vec3 spot = around + randomFlat(radius);
        if (mesh) {
            // A draw inside a wall, past the edge or on ground it cannot walk to (a roof with
            // no way up) is dropped, not moved onto the mesh.
            auto on = mesh->nearest(spot - lift, {0.5f, 4, 0.5f});
            if (!on) continue;
            auto way = mesh->path(transform().position() - lift, *on);
            if (way.empty() || glm::length(flat(way.back() - *on)) > 0.5f) continue;
            spot = *on + lift;
        }
        float score = std::numeric_limits<float>::max();
        for (const glm::vec3& seen : searched_)
            score = std::min(score, glm::length(flat(spot - seen)));
        if (score > bestScore) {
            bestScore = score;
            best = spot;
        }
    }
    // No draw it can walk to: it looks round from where it stands and draws again next time.
    return best ? *best : transform().position();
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

// Off to the side of where the target faced when last seen, on the flanker's side, out of the
// line the target looks along.
glm::vec3 Enemy::flankPosition(const glm::vec3& at) {
    glm::vec3 facing =
        glm::length(targetFacing_) > 1e-3f ? glm::normalize(targetFacing_) : glm::vec3(0, 0, 1);
    glm::vec3 side{-facing.z, 0, facing.x};
    if (glm::dot(side, flat(transform().position() - at)) < 0) side = -side;
    const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    const glm::vec3 lift{0, feetOffset(gameObject()), 0};
    const float wide = std::max(stopDistance, range * 0.6f);
    // Nearer in, or from the other side, where a wall or the edge of the level is in the way.
    for (glm::vec3 way : {side, -side})
        for (float reach : {wide, wide * 0.6f, stopDistance}) {
            glm::vec3 spot = at + way * reach;
            spot.y = transform().position().y;
            if (!mesh || mesh->nearest(spot - lift, {1, 4, 1})) return spot;
        }
    return fightingPosition(at);
}

float Enemy::coverHold() const { return kCoverTime; }
float Enemy::openSpell() const { return 4.0f; }

// Badly hurt, or the squad has lost as many as it has left.
bool Enemy::losing() const {
    if (hitPoints < maxHitPoints * 0.4f) return true;
    if (squad == 0 || matesLost_ == 0) return false;
    return matesLost_ >= int(squadMates().size());
}

// Off to the next cover spot, nearer the target or (`back`) further from it; false when no spot
// fits, and it does not look again for a moment.
bool Enemy::moveToCover(bool back) {
    glm::vec3 spot;
    if (!nextCover(lastKnown_, back, spot)) {
        nextMove_ = world().clock().time() + kRetryCover;
        return false;
    }
    goal_ = spot;
    walking_ = false;
    ++(back ? fallbacks_ : advances_);
    setState(EnemyState::TakeCover);
    return true;
}

// Of the spots out of sight of `at` a move away, the one nearest the distance it wants to
// fight from next, that no comrade has and that it can walk to.
bool Enemy::nextCover(const glm::vec3& at, bool back, glm::vec3& spot) const {
    CoverSpots* cover = cover_.get();
    if (!cover) return false;
    const glm::vec3 me = transform().position();
    const glm::vec3 eye = at + kEyeHeight;
    const float now = glm::length(flat(me - at));
    const float want = back ? now + kBound : std::max(holdDistance(), now - kBound);
    std::vector<glm::vec3> taken;
    for (Enemy* e : world().findObjectsOfType<Enemy>())
        if (e != this && !e->dead_) {
            taken.push_back(e->transform().position());
            if (e->walking_) taken.push_back(e->goal_);
        }
    const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    const glm::vec3 lift{0, feetOffset(gameObject()), 0};
    struct Pick {
        float score;
        glm::vec3 at;
    };
    std::vector<Pick> picks;
    for (const glm::vec3& s : cover->spots()) {
        const float hop = glm::length(flat(s - me));
        const float d = glm::length(flat(s - at));
        if (hop < kBoundLeast || hop > kBound * 1.5f) continue;
        if (back ? d < now + kBoundLeast : (d > now - kBoundLeast || d < stopDistance)) continue;
        picks.push_back({std::abs(d - want) + 0.5f * hop, s});
    }
    std::sort(picks.begin(), picks.end(),
              [](const Pick& a, const Pick& b) { return a.score < b.score; });
    for (const Pick& p : picks) {
        if (std::any_of(taken.begin(), taken.end(), [&](const glm::vec3& t) {
                return glm::length(flat(t - p.at)) < kSpotTaken;
            }))
            continue;
        if (!cover->hides(p.at, eye)) continue;
        if (mesh) {
            auto way = mesh->path(me - lift, p.at - lift);
            if (way.empty() || glm::length(flat(way.back() - p.at)) > 0.5f) continue;
        }
        spot = p.at;
        return true;
    }
    return false;
}

// From where it stands towards `goal`, leg by leg: each next spot out of sight of `at`, as is
// the middle of the leg to it (once it is out of sight itself), and nearer the goal.
std::vector<glm::vec3> Enemy::planFlank(const glm::vec3& at, const glm::vec3& goal) const {
    std::vector<glm::vec3> route;
    CoverSpots* cover = cover_.get();
    if (!cover) return route;
    const glm::vec3 eye = at + kEyeHeight;
    glm::vec3 here = transform().position();
    for (int hop = 0; hop < kFlankHops; ++hop) {
        const float left = glm::length(flat(goal - here));
        if (left < 4.0f) break;
        std::optional<glm::vec3> best;
        float bestScore = std::numeric_limits<float>::max();
        for (const glm::vec3& s : cover->spots()) {
            const float leg = glm::length(flat(s - here));
            const float after = glm::length(flat(goal - s));
            const float score = after + 0.3f * leg;
            if (leg < 2.0f || leg > kFlankHop || left - after < kBoundLeast || score >= bestScore)
                continue;
            if (glm::length(flat(s - at)) < stopDistance || !cover->hides(s, eye)) continue;
            if (hop > 0 && !cover->blocked((here + s) * 0.5f, eye)) continue;
            bestScore = score;
            best = s;
        }
        if (!best) break;
        route.push_back(*best);
        here = *best;
    }
    return route;
}

bool Enemy::findCover(const glm::vec3& from, glm::vec3& spot) const {
    CoverSpots* cover = cover_.get();
    if (!cover) return false;
    const glm::vec3 me = transform().position();
    const glm::vec3 eye = from + kEyeHeight;
    float best = std::numeric_limits<float>::max();
    for (const glm::vec3& s : cover->spots()) {
        float d = glm::length(flat(s - me));
        if (d > kCoverReach || d >= best || !cover->hides(s, eye)) continue;
        best = d;
        spot = s;
    }
    return best < std::numeric_limits<float>::max();
}

void Enemy::walkTo(const glm::vec3& where, float pace) {
    pace = std::max(pace, 0.0f);
    if (walking_ && glm::length(flat(where - asked_)) < kRepath && pace == pace_) return;
    asked_ = goal_ = where;
    // A goal off the walkable ground (inside a wall, past the edge) becomes the nearest point on
    // it, so that the soldier can get there and knows when it has.
    // A goal with no walkable ground near it at all is not walked to.
    if (const engine::NavMesh* mesh = nav_ ? nav_->mesh() : nullptr) {
        glm::vec3 lift{0, feetOffset(gameObject()), 0};
        auto on = mesh->nearest(where - lift, {4, 4, 4});
        if (!on) {
            halt();
            return;
        }
        goal_ = {on->x, where.y, on->z};
    }
    walking_ = true;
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
    if (glm::length(to) < 1e-3f) return;
    wantFacing_ = glm::normalize(to);
    turning_ = true;
}

// Turns towards where it was asked to face this frame, no faster than its turn rate; unasked,
// it keeps its heading.
void Enemy::turnBody(float dt) {
    if (!turning_) return;
    turning_ = false;
    glm::vec3 now = flat(transform().forward());
    if (glm::length(now) < 1e-4f) return;
    now = glm::normalize(now);
    float cross = now.x * wantFacing_.z - now.z * wantFacing_.x;
    float angle = std::atan2(cross, glm::dot(now, wantFacing_));
    float most = glm::radians(std::max(turnRate, 0.0f)) * dt;
    if (std::abs(angle) < 1e-4f) return;
    angle = std::clamp(angle, -most, most);
    glm::vec3 turned{now.x * std::cos(angle) - now.z * std::sin(angle), 0,
                     now.x * std::sin(angle) + now.z * std::cos(angle)};
    transform().lookAt(transform().position() + turned);
}

bool Enemy::facing(const glm::vec3& where, float degrees) const {
    glm::vec3 to = flat(where - transform().position());
    glm::vec3 now = flat(transform().forward());
    if (glm::length(to) < 1e-3f || glm::length(now) < 1e-4f) return true;
    return glm::dot(glm::normalize(to), glm::normalize(now)) >= std::cos(glm::radians(degrees));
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
        float most = std::max(speed, pace_) * 1.5f * dt + 0.05f;
        if (glm::length(step) > most) step = glm::normalize(step) * most;
        // Up and down ramps, stairs, ladders and drops the body keeps to the agent's height.
        step.y = std::clamp(wanted.y + feetOffset(gameObject()) - me.y, -kMostClimb * dt - 0.05f,
                            kMostClimb * dt + 0.05f);
    } else if (walking_) {
        glm::vec3 to = flat(goal_ - me);
        float d = glm::length(to);
        if (d > 1e-3f) step = to / d * std::min(pace_ * dt, d);
    }
    // A body that has made no way for a while asks the crowd for its path afresh.
    double now = world().clock().time();
    if (!walking_ || glm::length(me - progressAt_) > 0.5f) {
        progressAt_ = me;
        progressSince_ = now;
    } else if (now - progressSince_ > kStuckTime) {
        progressSince_ = now;
        // Asked once more, then it gives up on that goal and counts itself there.
        if (++stuckTries_ > 1 || !nav || agent_ < 0) {
            // A search goal it cannot get to counts as looked at: the next lies another way.
            if (state_ == EnemyState::Search) rememberSearched(goal_);
            halt();
        } else {
            nav->stop(agent_);
            nav->setTarget(agent_, goal_ - glm::vec3(0, feetOffset(gameObject()), 0));
        }
    }
    if (glm::length(step) > 1e-5f) {
        body->move(step);
        if (state_ != EnemyState::Attack) face(me + step * 10.0f);
    }
    if (nav && agent_ >= 0) nav->placeAgent(agent_, transform().position());
}

void Enemy::think() {
    engine::GameObject* t = target.get();
    double now = world().clock().time();
    glm::vec3 me = transform().position();
    auto arrived = [&] { return !walking_ || glm::length(flat(goal_ - me)) < 1.0f; };
    const bool underFire = now - lastThreat_ < kThreatMemory;
    if (sees_ && state_ != EnemyState::TakeCover) setState(EnemyState::Attack);
    if (state_ != EnemyState::Idle && state_ != EnemyState::Patrol) lastContact_ = now;
    if (t && now - lastContact_ > huntAfter) {
        // Out to search round the last sign of the target, or round its post without one, and
        // on until it finds a sign.
        if (!known_) lastKnown_ = home_;
        lastContact_ = now;
        walking_ = false;
        hunting_ = true;
        setState(EnemyState::Search);
    }

    // A target that keeps to one spot, seen or heard there just now, gets a grenade.
    if (state_ != EnemyState::Idle && state_ != EnemyState::Patrol && grenades > 0 &&
        now >= nextGrenade_ && now - lastSign_ < 2.0 && now - campSince_ >= campTime &&
        throwGrenade(lastKnown_))
        return;

    switch (state_) {
        case EnemyState::Idle:
            halt();
            if (stateTime() > 1.5f + engine::Random::value() * 2.0f) {
                if (!patrolRoute.empty()) {
                    walkTo(patrolRoute[nextPoint_ % patrolRoute.size()], speed * 0.7f);
                    nextPoint_ = (nextPoint_ + 1) % patrolRoute.size();
                    setState(EnemyState::Patrol);
                } else if (patrolRadius > 0) {
                    float a = engine::Random::value() * 6.2831853f;
                    float r = patrolRadius * (0.4f + 0.6f * engine::Random::value());
                    walkTo(home_ + glm::vec3(std::cos(a) * r, 0, std::sin(a) * r), speed * 0.5f);
                    setState(EnemyState::Patrol);
                }
            }
            break;
        case EnemyState::Patrol:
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
            // Out of sight a while, counted from its coming out of cover at the latest.
            if (!sees_ && now - std::max(lastSeen_, stateSince_) >
                              (role == EnemyRole::Support ? kSuppressTime : kLoseSight)) {
                setState(EnemyState::Search);
                break;
            }
            if (role == EnemyRole::Flanker && !calledFlank_) {
                calledFlank_ = true;
                flankRoute_ = planFlank(lastKnown_, flankPosition(lastKnown_));
                flankStep_ = 0;
                callOut("Flanking!");
            }
            if (flankStep_ < flankRoute_.size()) {
                // Round the side out of the target's sight, one hidden spot after another.
                walkTo(flankRoute_[flankStep_], fightingPace() * 1.2f);
                if (arrived() || glm::length(flat(flankRoute_[flankStep_] - me)) < 1.2f)
                    ++flankStep_;
            } else if (role != EnemyRole::Support && now >= nextMove_ && underFire &&
                       moveToCover(losing())) {
                break;
            } else if (losing() || (underFire && sees_)) {
                // Under fire it stands where it sees the target from, to shoot until it moves
                // on; it gives no more ground to a fight it is losing.
                halt();
            } else if (underFire) {
                walkTo(fightingPosition(lastKnown_), speed);  // out of cover, to get a sight
            } else {
                walkTo(role == EnemyRole::Flanker ? flankPosition(lastKnown_)
                                                  : fightingPosition(lastKnown_),
                       fightingPace());
            }
            if (reloading() || now < nextShot_) break;
            if (sees_ && glm::length(flat(t->transform().position() - me)) <= range &&
                facing(t->transform().position(), kAimCone)) {
                nextShot_ = now + fireInterval;
                shootAt(*t);
            } else if (!sees_ && role == EnemyRole::Support &&
                       glm::length(flat(lastKnown_ - me)) <= range &&
                       facing(lastKnown_, kAimCone)) {
                // Fire where the target went to ground, to keep its head down.
                nextShot_ = now + fireInterval * 1.5f;
                fire(lastKnown_ + glm::vec3(0, 0.3f, 0) + randomFlat(1.0f), t);
            }
            break;
        case EnemyState::TakeCover:
            walkTo(goal_, speed * 1.3f);
            if (arrived()) {
                face(lastKnown_);
                // It stays down for its cover time from when it got there.
                if (coverSince_ < stateSince_) coverSince_ = now;
                if (now - coverSince_ > coverHold()) {
                    nextMove_ = now + openSpell();
                    setState(EnemyState::Attack);
                }
            } else if (stateTime() > 8.0f) {
                nextMove_ = now + openSpell();
                setState(EnemyState::Attack);
            }
            break;
        case EnemyState::Search:
            if (arrived()) {
                if (walking_ || searched_.empty()) rememberSearched(me);
                // A search after a fresh sign gives up in a while; a hunt goes on.
                if (!hunting_ && stateTime() > kSearchTime) {
                    walkTo(home_, speed * 0.5f);
                    setState(EnemyState::Patrol);
                    break;
                }
                walkTo(searchSpot(lastKnown_, searchRadius()), speed * 0.7f);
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
    turnBody(dt);
}

void Enemy::shootAt(engine::GameObject& t) {
    glm::vec3 from = transform().position() + kEyeHeight;
    glm::vec3 aim = t.transform().position();
    // A miss goes past the target's shoulder: it can still hit whatever stands behind.
    if (engine::Random::value() >= hitChance()) {
        glm::vec3 to = flat(aim - from);
        glm::vec3 across = glm::length(to) > 1e-4f ? glm::normalize(glm::vec3(-to.z, 0, to.x))
                                                   : glm::vec3(1, 0, 0);
        aim += across * (engine::Random::value() < 0.5f ? -1.2f : 1.2f) + glm::vec3(0, 0.8f, 0);
    }
    fire(aim, &t);
}

// One shot from the eye at `aim`; it hurts `t` when it strikes it. An empty magazine is
// reloaded, and called.
void Enemy::fire(glm::vec3 aim, const engine::GameObject* t) {
    glm::vec3 from = transform().position() + kEyeHeight;
    const float reach = range * 1.5f;
    auto hit = engine::Physics::raycast(world(), from, aim - from, reach, &gameObject());
    Shot shot;
    shot.from = from;
    const glm::vec3 along = aim - from;
    shot.to = hit                          ? hit->point
              : glm::length(along) > 1e-4f ? from + glm::normalize(along) * reach
                                           : from;
    if (hit && t && within(&hit->collider->gameObject(), t)) {
        shot.hit = true;
        if (Damageable* d = findDamageable(hit->collider->gameObject())) d->applyDamage(damage);
    }
    ++shotsFired_;
    lastShot_ = shot;
    onShot.invoke(lastShot_);
    if (--rounds_ <= 0 && magazine > 0) {
        rounds_ = magazine;
        reloadedAt_ = world().clock().time() + reloadTime;
        callOut("Reloading!");
    }
}

// A lob at `at`, timed to burst there: false when it is out of throwing range, its arm is
// blocked or a comrade stands by the spot.
bool Enemy::throwGrenade(const glm::vec3& at) {
    glm::vec3 me = transform().position();
    glm::vec3 to = flat(at - me);
    float want = glm::length(to);
    if (want < kThrowNearest || want > kThrowFurthest || !facing(at, 30)) return false;
    for (Enemy* e : world().findObjectsOfType<Enemy>())
        if (e != this && !e->dead_ &&
            glm::length(flat(e->transform().position() - at)) < Grenade::kRadius)
            return false;
    glm::vec3 dir = to / want;
    auto* body = gameObject().getComponent<engine::CharacterController>();
    float ahead = (body ? body->radius : 0.5f) + kShellRadius + 0.05f;
    glm::vec3 from = me + kEyeHeight + dir * ahead;
    if (engine::Physics::raycast(world(), me + kEyeHeight, dir, ahead + 0.5f, &gameObject()))
        return false;
    // The speed that makes the shell come to rest at the spot when its fuse burns out.
    const float elevation = glm::radians(kThrowElevation);
    const glm::vec3 along = dir * std::cos(elevation) + glm::vec3(0, std::sin(elevation), 0);
    const engine::GameObject* t = target.get();
    const float ground = at.y - (t ? feetOffset(*t) : 1.0f) + kShellRadius;
    const float step = world().clock().fixedDeltaTime();
    float slow = 1, fast = 30;
    for (int i = 0; i < 24; ++i) {
        float mid = (slow + fast) / 2;
        glm::vec3 rest = restingPlace(from, along * mid, ground, Grenade::kFuse, step, 1.0f);
        (glm::length(flat(rest - from)) < want - ahead ? slow : fast) = mid;
    }
    engine::World::Building batch(world());
    engine::GameObject& g = world().createObject("grenade");
    g.transform().setPosition(from);
    g.addComponent<engine::SphereCollider>().radius = kShellRadius;
    auto& shell = g.addComponent<engine::Rigidbody>();
    shell.drag = 1.0f;
    shell.velocity = along * ((slow + fast) / 2);
    g.addComponent<Grenade>().damage = kEnemyGrenadeDamage;
    --grenades;
    ++grenadesThrown_;
    nextGrenade_ = world().clock().time() + kThrowAgain;
    callOut("Grenade!");
    return true;
}

}  // namespace kits
