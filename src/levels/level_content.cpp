#include "levels/level_content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/score_script.h"
#include "economy/statistics.h"
#include "gameplay/animation_player.h"
#include "kits/cover_spots.h"
#include "kits/enemy_marker.h"
#include "kits/first_kit_enemy.h"
#include "kits/second_kit_enemy.h"
#include "levels/encounters.h"
#include "levels/enemy_left.h"
#include "levels/gameover.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"

namespace {

// Calls `f` on the published instance, or logs that it is missing.
template <class T, class F>
void withInstance(const engine::Handle<T>& instance, const char* name, F f) {
    // The instance is looked up when the enemy dies, not when the callback is added. That is why
    // build() can create the EnemyLeft counter after the enemies that report to it.
    if (T* t = instance.get())
        f(*t);
    else
        engine::Log::error(std::string("an enemy died but there is no ") + name + " in play");
}

void countKill() {
    withInstance(EnemyLeft::instance, "EnemyLeft", [](EnemyLeft& e) { e.myenemiesleft -= 1; });
}

engine::GameObject& box(engine::World& w, const std::string& name, const LevelBox& b,
                        engine::GameObject& parent) {
    engine::GameObject& o = w.createObject(name, &parent);
    o.transform().setPosition(b.center);
    // The size goes to the collider and the transform's scale is left alone, so children of a box
    // would not be stretched.
    o.addComponent<engine::BoxCollider>().size = b.size;
    return o;
}

void ramp(engine::World& w, const std::string& name, const LevelRamp& r,
          engine::GameObject& parent) {
    const LevelBox b = r.box();
    engine::GameObject& o = w.createObject(name, &parent);
    o.transform().setPosition(b.center);
    auto& slope = o.addComponent<engine::RampCollider>();
    slope.size = b.size;
    slope.axis = r.axis();
    slope.rising = r.rising();
    slope.steps = r.steps;
}

// The soldier's body plays the clip of its state, looping, from the moment the state changes;
// a dead soldier holds its last pose.
void poseByState(engine::GameObject& soldier, kits::Enemy& enemy) {
    auto& player = soldier.addComponent<AnimationPlayer>();
    player.wrapMode = WrapMode::Loop;
    // The callback below covers later changes only, so the clip for the state the enemy is in now
    // is set by hand.
    player.clip.name = kits::stateName(enemy.state());
    player.play();
    // The callbacks hold a handle instead of a reference, so they do nothing once the animation
    // player is gone.
    engine::Handle<AnimationPlayer> anim = engine::handle(player);
    enemy.onStateChanged.add([anim](kits::EnemyState state) {
        if (!anim) return;
        anim->clip.name = kits::stateName(state);
        anim->play();
    });
    enemy.onDeath.add([anim] {
        if (anim) anim->stop();
    });
}

}  // namespace

void LevelContent::awake() {
    if (!plan) {
        engine::Log::error("level \"" + gameObject().name + "\" has no content");
        return;
    }
    // Lives until awake returns, so all of build() runs within it.
    engine::World::Building batch(world());
    build();
}

void LevelContent::build() {
    engine::World& w = world();
    engine::GameObject& root = gameObject();
    box(w, "floor", plan->floor(), root);
    for (std::size_t i = 0; i < plan->walls.size(); ++i)
        box(w, "wall" + std::to_string(i + 1), plan->walls[i], root);
    for (std::size_t i = 0; i < plan->platforms.size(); ++i)
        box(w, "platform" + std::to_string(i + 1), plan->platforms[i], root);
    for (std::size_t i = 0; i < plan->ramps.size(); ++i)
        ramp(w, "ramp" + std::to_string(i + 1), plan->ramps[i], root);
    for (std::size_t i = 0; i < plan->stairs.size(); ++i)
        ramp(w, "stairs" + std::to_string(i + 1), plan->stairs[i], root);
    for (std::size_t i = 0; i < plan->links.size(); ++i) {
        const LevelLink& l = plan->links[i];
        auto& link =
            w.createObject("link" + std::to_string(i + 1), &root).addComponent<engine::NavLink>();
        link.link.from = l.from;
        link.link.to = l.to;
        link.link.bothWays = l.kind == LevelLink::Kind::Ladder;
        link.link.ladder = l.ladder;
    }
    for (const LevelBox& g : plan->gameover) {
        engine::GameObject& o = box(w, "gameover", g, root);
        o.getComponent<engine::BoxCollider>()->isTrigger = true;
        o.addComponent<gameover>();
    }
    // The designer's cover, for the soldiers to find with what they find along the walls.
    kits::CoverSpots::of(w, &root).placed = plan->cover;
    for (std::size_t i = 0; i < plan->enemies.size(); ++i)
        addEnemy(plan->enemies[i], static_cast<int>(i) + 1);
    auto& counter = w.createObject("EnemyLeft", &root).addComponent<EnemyLeft>();
    counter.enterTotalEnimes = static_cast<int>(plan->enemies.size());
    counter.finalEnemyShowText = finalEnemyShowText;
}

void LevelContent::addEnemy(const LevelEnemy& e, int number) {
    engine::World& w = world();
    engine::GameObject& o = w.createObject("Enemy" + std::to_string(number), &gameObject());
    o.tag = "Soldier";
    o.transform().setPosition(e.position);
    o.transform().setEulerAngles({0, e.yaw, 0});
    if (e.arrivesAfter) {
        auto& later = o.addComponent<Reinforcement>();
        later.after = *e.arrivesAfter;
        later.arrive = [this, e, number](engine::GameObject& body) { arm(body, e, number); };
    } else {
        arm(o, e, number);
    }
    // The soldier's patrol route, as points on the level the enemy's walker reads in order.
    if (!e.patrol.empty()) {
        engine::GameObject& route =
            w.createObject("Enemy" + std::to_string(number) + "Patrol", &gameObject());
        for (std::size_t i = 0; i < e.patrol.size(); ++i)
            w.createObject("Point" + std::to_string(i + 1), &route)
                .transform()
                .setPosition(e.patrol[i]);
    }
}

void LevelContent::arm(engine::GameObject& o, const LevelEnemy& e, int number) {
    engine::World& w = world();
    o.addComponent<engine::CharacterController>();
    w.createObject("MapMarker", &o).addComponent<kits::EnemyMarker>();
    kits::Enemy* enemy = nullptr;
    if (e.kit == 1) {
        auto& first = o.addComponent<kits::FirstKitEnemy>();
        first.onDeath.add([] {
            withInstance(Statistics::instance, "Statistics",
                         [](Statistics& s) { s.killingEnemies(); });
            withInstance(ScoreScript::instance, "ScoreScript",
                         [](ScoreScript& s) { s.NewRandomObject(); });
            countKill();
        });
        enemy = &first;
    } else {
        auto& second = o.addComponent<kits::SecondKitEnemy>();
        second.rewardObjects = rewardObjects;
        second.coinText = coinText;
        second.readCoins = [] { return SaveStore::getInt(save_keys::kScore); };
        second.writeCoins = [](int coins) { SaveStore::setInt(save_keys::kScore, coins); };
        second.onDeath.add(countKill);
        enemy = &second;
    }
    // A harder level's soldiers hit harder, and aim surer by the square root of it; above 1
    // they also reach further and last longer by that root. An easier one's only hit softer
    // and aim worse, so that they still find and reach the player.
    const float surer = std::sqrt(plan->difficulty);
    const float harder = std::max(1.0f, surer);
    enemy->hitPoints = enemy->maxHitPoints = e.hp * harder;
    enemy->damage = e.damage * plan->difficulty;
    enemy->accuracy = std::min(0.95f, enemy->accuracy * surer);
    enemy->speed = e.speed;
    enemy->range = e.range * harder;
    enemy->patrolRadius = e.patrolRadius;
    // Fog, smoke, dust and the dark cut how far the soldiers see.
    enemy->sightRange = std::min(enemy->sightRange, plan->sightLimit());
    // The soldiers fight in the squads and parts the level gives them; where it gives none, in
    // squads of four in the order the level lists them. The grenadier carries two grenades,
    // except where the player is held at a post and could not get away from one.
    constexpr kits::EnemyRole kRoles[] = {kits::EnemyRole::Assault, kits::EnemyRole::Flanker,
                                          kits::EnemyRole::Support, kits::EnemyRole::Grenadier};
    enemy->squad = e.squad.value_or((number - 1) / 4 + 1);
    enemy->role = kRoles[(number - 1) % 4];
    for (std::size_t r = 0; r < LevelPlan::kRoles.size(); ++r)
        if (e.role && *e.role == LevelPlan::kRoles[r]) enemy->role = kRoles[r];
    enemy->grenades =
        enemy->role == kits::EnemyRole::Grenadier && plan->mission != "Mission3" ? 2 : 0;
    enemy->target = player;
    poseByState(o, *enemy);
    if (e.ambush) {
        auto& hold = o.addComponent<Ambush>();
        hold.box = *e.ambush;
        hold.player = player;
    }
}
