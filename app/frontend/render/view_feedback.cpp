#include "frontend/render/view_feedback.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// A soldier moving faster than this (units a second) walks.
constexpr float kWalkingSpeed = 0.3f;
// Radians of stride per unit walked: a full stride about every 1.6 units.
constexpr float kStridePerUnit = 3.9f;
// How fast walking and aiming come and go, per second.
constexpr float kBlendRate = 6;
constexpr float kFallTime = 0.7f;
constexpr float kShotRange = 120;
constexpr std::size_t kMaxImpacts = 48;
constexpr std::size_t kMaxKillLines = 5;

float approach(float value, float target, float step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// The player is told what kind of soldier fell, as the models show them, never the name of
// the object behind it.
std::string soldierCalled(int kit) {
    switch (kit) {
        case 1:
            return "a Trooper";
        case 2:
            return "a Rifleman";
        default:
            return "an enemy";
    }
}

bool aimingClip(const std::string& clip) {
    return clip == "Attack" || clip == "Alert" || clip == "TakeCover";
}

struct Sighting {
    float distance = std::numeric_limits<float>::infinity();
    glm::vec3 normal{0.0f};
    const FirstPersonScene::Figure* enemy = nullptr;  // null: the level's geometry
    bool any = false;
};

// What a ray from the eye meets first: a box of the level or a live soldier.
Sighting sight(const FirstPersonScene& scene, const glm::vec3& from, const glm::vec3& dir,
               float reach) {
    Sighting s;
    auto consider = [&](const engine::Bounds& b, const FirstPersonScene::Figure* enemy) {
        if (auto hit = rayBox(from, dir, b);
            hit && hit->distance < s.distance && hit->distance <= reach) {
            s = {hit->distance, hit->normal, enemy, true};
        }
    };
    for (const auto& b : scene.boxes) consider(b.bounds, nullptr);
    for (const auto& f : scene.figures)
        if (f.info.kind == Kind::Enemy && !f.dead && f.info.health != 0) consider(f.bounds, &f);
    return s;
}

}  // namespace

std::optional<RayHit> rayBox(const glm::vec3& origin, const glm::vec3& direction,
                             const engine::Bounds& box) {
    float near = 0, far = std::numeric_limits<float>::infinity();
    glm::vec3 normal{0.0f};
    for (int a = 0; a < 3; ++a) {
        if (std::abs(direction[a]) < 1e-8f) {
            if (origin[a] < box.min[a] || origin[a] > box.max[a]) return std::nullopt;
            continue;
        }
        float t1 = (box.min[a] - origin[a]) / direction[a];
        float t2 = (box.max[a] - origin[a]) / direction[a];
        float sign = -1;  // entering through the low face
        if (t1 > t2) std::swap(t1, t2), sign = 1;
        if (t1 > near) {
            near = t1;
            normal = glm::vec3(0.0f);
            normal[a] = sign;
        }
        far = std::min(far, t2);
        if (near > far) return std::nullopt;
    }
    // Starting inside: the ray meets the box at once, facing back along the ray.
    if (glm::length(normal) == 0) normal = -direction;
    return RayHit{near, normal};
}

float ViewFeedback::left(double born, float length) const {
    const double age = now_ - born;
    if (age < 0 || age >= length) return 0;
    return float(1.0 - age / length);
}

float ViewFeedback::recoil() const { return left(shotAt_, 0.12f); }
bool ViewFeedback::muzzleFlash() const { return now_ - shotAt_ < kFlashTime; }

float ViewFeedback::switching() const {
    const double age = now_ - switchAt_;
    return age >= kSwitchTime ? 1.0f : float(std::max(age, 0.0) / kSwitchTime);
}

bool ViewFeedback::lowHealth() const {
    return health_ > 0 && fullHealth_ > 0 && health_ <= kLowHealth * fullHealth_;
}

ViewFeedback::Soldier ViewFeedback::soldier(const engine::GameObject* body) const {
    Soldier out;
    auto it = soldiers_.find(body);
    if (it == soldiers_.end()) return out;
    const Track& t = it->second;
    out.pose.walkPhase = t.walkPhase;
    out.pose.walk = t.walk;
    out.pose.aim = t.aim;
    out.pose.recoil = left(t.shotAt, 0.15f);
    out.pose.muzzleFlash = now_ - t.shotAt < 0.06 && t.deathAt < 0;
    // A jolt that comes at once and eases off.
    out.pose.flinch = std::sin(left(t.hitAt, 0.3f) * 3.14159f);
    if (t.deathAt >= 0) {
        const float since = float(now_ - t.deathAt);
        out.pose.fall = smooth(since / kFallTime);
        out.pose.walk = 0;
        out.pose.aim = 0;
        out.opacity = std::clamp((t.corpseTime - since) / kFadeTime, 0.0f, 1.0f);
    }
    return out;
}

void ViewFeedback::update(const FirstPersonScene& scene, double time) {
    const float dt = started_ ? float(std::clamp(time - now_, 0.0, 0.25)) : 0.0f;
    now_ = time;
    started_ = true;
    if (scene.eye != eye_) {
        // Another scene or another player: nothing carries over from the last one.
        *this = ViewFeedback();
        now_ = time;
        started_ = true;
        eye_ = scene.eye;
    }
    if (!scene.camera) return;
    const ViewCamera& cam = *scene.camera;
    covered_ = scene.covered;
    zoomed_ = scene.player && scene.player->zoomed;
    scoped_ = scene.player && scene.player->scoped;

    trackGun(scene);
    trackGrenades(scene);
    trackSoldiers(scene, dt);
    trackPlayer(scene);
    enemyInCrosshair_ = sight(scene, cam.position, cam.forward, kShotRange).enemy != nullptr;
    expire();
}

void ViewFeedback::trackGun(const FirstPersonScene& scene) {
    if (!scene.player) return;
    const auto& p = *scene.player;
    if (p.gun != gun_) {
        if (!gun_.empty() && !p.gun.empty()) switchAt_ = now_;
        gun_ = p.gun;
        gunModel_ = gunModelFor(gun_);
        shots_ = p.shotsFired;
        return;
    }
    if (p.shotsFired < shots_) shots_ = p.shotsFired;  // a new gun object of the same name
    if (p.shotsFired == shots_) return;
    shots_ = p.shotsFired;
    shotAt_ = now_;
    const ViewCamera& cam = *scene.camera;
    const Sighting s = sight(scene, cam.position, cam.forward, kShotRange);
    const glm::vec3 to = cam.position + cam.forward * (s.any ? s.distance : kShotRange);
    const glm::vec3 from = cam.position + cam.right * muzzleInCamera_.x +
                           cam.up * muzzleInCamera_.y - cam.forward * muzzleInCamera_.z;
    // Through the scope the barrel is out of sight: a streak from it would cross the whole lens.
    if (!scoped_) tracers_.push_back({from, to, now_});
    if (s.any && !s.enemy) {
        impacts_.push_back({to, s.normal, now_});
        if (impacts_.size() > kMaxImpacts) impacts_.pop_front();
    }
}

void ViewFeedback::trackGrenades(const FirstPersonScene& scene) {
    std::unordered_map<const engine::GameObject*, glm::vec3> now;
    for (const auto& f : scene.figures)
        if (f.info.kind == Kind::Grenade) now[f.body] = f.position;
    // A grenade that is gone has burst where it was last.
    for (const auto& [body, where] : grenades_)
        if (!now.count(body)) blasts_.push_back({where, now_});
    grenades_ = std::move(now);
}

void ViewFeedback::trackSoldiers(const FirstPersonScene& scene, float dt) {
    for (auto& [body, t] : soldiers_) t.seen = false;
    const glm::vec3 eye = scene.camera->position;
    const bool blastNow = !blasts_.empty() && now_ - blasts_.back().born < 0.2;
    int coins = scene.player ? scene.player->coins : -1;
    const FirstPersonScene::Figure* fallen = nullptr;
    for (const auto& f : scene.figures) {
        if (f.info.kind != Kind::Enemy || !f.body) continue;
        auto [it, fresh] = soldiers_.try_emplace(f.body);
        Track& t = it->second;
        if (fresh) {
            t.position = f.position;
            t.health = f.info.health;
            t.shots = f.shotsFired;  // shots before it came into view are not shown
            if (f.dead) t.deathAt = now_ - kFallTime;  // already down when first seen
        }
        t.seen = true;
        t.corpseTime = f.corpseTime;
        const glm::vec2 step{f.position.x - t.position.x, f.position.z - t.position.z};
        const float moved = glm::length(step);
        const bool walking = dt > 0 && moved / dt > kWalkingSpeed && !f.dead;
        t.walk = approach(t.walk, walking ? 1.0f : 0.0f, kBlendRate * dt);
        t.walkPhase = std::fmod(t.walkPhase + moved * kStridePerUnit, 6.2831853f);
        t.position = f.position;

        if (f.info.health >= 0 && f.info.health < t.health - 1e-4f) {
            t.hitAt = now_;
            hitAt_ = now_;
        }
        t.health = f.info.health;
        if ((f.dead || f.info.health == 0) && t.deathAt < 0) {
            t.deathAt = now_;
            killAt_ = now_;
            const std::string by = blastNow ? "a grenade" : (gun_.empty() ? "" : "the " + gun_);
            killFeed_.push_back(
                {"You killed " + soldierCalled(f.kit) + (by.empty() ? "" : " with " + by), now_});
            fallen = &f;
        }

        const float distance = glm::length(glm::vec2(eye.x - f.position.x, eye.z - f.position.z));
        const bool aims =
            t.deathAt < 0 && (f.clip.empty() ? distance <= f.range * 1.05f : aimingClip(f.clip));
        t.aim = approach(t.aim, aims ? 1.0f : 0.0f, kBlendRate * dt);
        // Its own shots, as the soldier fired them: the flash at its rifle and a tracer to where
        // the shot ended, so what the player sees is what was fired at them.
        if (f.shotsFired < t.shots) t.shots = f.shotsFired;
        if (f.shotsFired > t.shots) {
            t.shots = f.shotsFired;
            t.shotAt = now_;
            t.aim = 1;  // a soldier that fires has its rifle up
            const glm::vec3 muzzle = soldierMuzzle(placementOf(f), soldier(f.body).pose);
            tracers_.push_back({muzzle, f.shotEnd, now_, true});
            if (f.shotHit) struckFrom_ = f.position;
        }
    }
    for (auto it = soldiers_.begin(); it != soldiers_.end();)
        it = it->second.seen ? std::next(it) : soldiers_.erase(it);

    // Coins earned show where they were earned: over the soldier who paid them, or ahead.
    if (coins >= 0 && coinsBefore_ >= 0 && coins > coinsBefore_) {
        glm::vec3 where =
            fallen ? glm::vec3(fallen->position.x, fallen->bounds.max.y + 0.4f, fallen->position.z)
                   : eye + scene.camera->forward * 3.0f;
        coins_.push_back({where, coins - coinsBefore_, now_});
    }
    coinsBefore_ = coins;
}

void ViewFeedback::trackPlayer(const FirstPersonScene& scene) {
    if (!scene.player) {
        health_ = -1;
        return;
    }
    const float hp = scene.player->hitPoints;
    const ViewCamera& cam = *scene.camera;
    const glm::vec3 ahead{cam.forward.x, 0, cam.forward.z}, side{cam.right.x, 0, cam.right.z};
    auto bearingOf = [&](const glm::vec3& where) {
        const glm::vec3 d = where - cam.position;
        return std::atan2(glm::dot(d, side), glm::dot(d, ahead));
    };
    if (health_ >= 0 && hp < health_ - 1e-3f) {
        damageAt_ = now_;
        // The way it came: from the soldier whose shot struck, or from a blast just now; other
        // harm (a deadly zone) has no direction to show.
        const bool blastNow = !blasts_.empty() && now_ - blasts_.back().born < 0.2;
        if (struckFrom_)
            damageBearing_ = bearingOf(*struckFrom_);
        else if (blastNow)
            damageBearing_ = bearingOf(blasts_.back().centre);
        else
            damageBearing_.reset();
    }
    struckFrom_.reset();
    health_ = hp;
    fullHealth_ = scene.player->maxHitPoints;
}

void ViewFeedback::expire() {
    auto old = [&](double born, float length) { return now_ - born >= length; };
    std::erase_if(tracers_, [&](const Tracer& t) { return old(t.born, kTracerTime); });
    std::erase_if(blasts_, [&](const Blast& b) { return old(b.born, kBlastTime); });
    std::erase_if(coins_, [&](const CoinPopup& c) { return old(c.born, kCoinTime); });
    while (!impacts_.empty() && old(impacts_.front().born, kImpactTime)) impacts_.pop_front();
    while (!killFeed_.empty() &&
           (old(killFeed_.front().born, kKillFeedTime) || killFeed_.size() > kMaxKillLines))
        killFeed_.pop_front();
}

}  // namespace frontend
