// The designer's encounters as the shipped levels place them: squads and parts from the level
// file, ambushers who hold until the player steps onto their ground, and reinforcements that
// come later but count from the start.
#include "levels/encounters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game_fixture.h"
#include "kits/enemy.h"
#include "levels/enemy_left.h"
#include "levels/level_content.h"
#include "levels/mission_ai.h"

namespace {

const LevelPlan& planOf(int level) { return shippedLevels()->levels.at(level - 1); }

// The first shipped level of `mission` (any kind when empty) with a soldier that `is`; the
// soldier's number (from 1) goes to `soldier`.
int firstLevelWhere(const std::function<bool(const LevelEnemy&)>& is, int& soldier,
                    const std::string& mission = "") {
    for (int n = 1; n <= 30; ++n) {
        if (!mission.empty() && planOf(n).mission != mission) continue;
        const auto& enemies = planOf(n).enemies;
        for (std::size_t i = 0; i < enemies.size(); ++i)
            if (is(enemies[i])) {
                soldier = static_cast<int>(i) + 1;
                return n;
            }
    }
    throw std::runtime_error("no such soldier in the shipped levels");
}

kits::Enemy* enemyNamed(GameWorld& g, int level, int soldier) {
    return g.object("Levels" + std::to_string(level) + "/Enemy" + std::to_string(soldier))
        .getComponent<kits::Enemy>();
}

}  // namespace

// Every soldier takes the squad and part its level gives it; only grenadiers carry grenades, and
// none where the player is held at a post and could not run from one.
TEST(Encounters, SoldiersFightInTheSquadsAndPartsTheirLevelGivesThem) {
    const kits::EnemyRole roles[] = {kits::EnemyRole::Assault, kits::EnemyRole::Flanker,
                                     kits::EnemyRole::Support, kits::EnemyRole::Grenadier};
    for (int level : {3, 12, 29}) {
        GameWorld g;
        g.play(level);
        const LevelPlan& plan = planOf(level);
        int carried = 0;
        for (std::size_t i = 0; i < plan.enemies.size(); ++i) {
            const LevelEnemy& e = plan.enemies[i];
            if (e.arrivesAfter) continue;
            kits::Enemy* soldier = enemyNamed(g, level, static_cast<int>(i) + 1);
            ASSERT_NE(soldier, nullptr) << level << " " << i;
            ASSERT_TRUE(e.squad && e.role) << "level " << level << " soldier " << i + 1;
            EXPECT_EQ(soldier->squad, *e.squad);
            kits::EnemyRole want = roles[0];
            for (std::size_t r = 0; r < 4; ++r)
                if (LevelPlan::kRoles[r] == *e.role) want = roles[r];
            EXPECT_EQ(soldier->role, want) << "level " << level << " soldier " << i + 1;
            if (soldier->role != kits::EnemyRole::Grenadier) {
                EXPECT_EQ(soldier->grenades, 0);
            }
            carried += soldier->grenades;
        }
        EXPECT_EQ(carried > 0, plan.mission != "Mission3") << level;
    }
}

// A level file that gives no squads deals its soldiers out in fours in the order it lists them.
TEST(Encounters, WithoutSquadsInTheFileTheSoldiersFightInFours) {
    std::string text;
    {
        std::ifstream in(LevelCatalog::defaultFile());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto doc = nlohmann::json::parse(text);
    for (auto& e : doc["levels"][28]["enemies"]) e.erase("squad"), e.erase("role");
    const LevelCatalog plain = LevelCatalog::parse(doc.dump(), "levels.json");
    GameWorld g;
    g.play(1);  // a scene with a player to aim at
    auto plan = std::make_shared<const LevelPlan>(plain.levels[28]);
    engine::GameObject& root = g.world.createObject("Plain");
    auto& content = root.addComponent<LevelContent>();
    content.plan = plan;
    content.awake();
    const kits::EnemyRole order[] = {kits::EnemyRole::Assault, kits::EnemyRole::Flanker,
                                     kits::EnemyRole::Support, kits::EnemyRole::Grenadier};
    for (std::size_t i = 0; i < plan->enemies.size(); ++i) {
        if (plan->enemies[i].arrivesAfter) continue;
        auto* e = root.findChild("Enemy" + std::to_string(i + 1))->getComponent<kits::Enemy>();
        EXPECT_EQ(e->squad, static_cast<int>(i) / 4 + 1) << i;
        EXPECT_EQ(e->role, order[i % 4]) << i;
    }
}

// An ambusher in plain view of the player neither moves nor fires while the player keeps off its
// ground; it springs the moment the player steps on, or when it is hit.
TEST(Encounters, AnAmbusherHoldsUntilThePlayerStepsOntoItsGround) {
    int number = 0;
    const int level =
        firstLevelWhere([](const LevelEnemy& e) { return e.ambush && !e.arrivesAfter; }, number);
    const LevelEnemy& plan = planOf(level).enemies[number - 1];
    for (bool hit : {false, true}) {
        SCOPED_TRACE(hit ? "hit" : "stepped on");
        GameWorld g;
        g.play(level);
        kits::Enemy* held = enemyNamed(g, level, number);
        for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>())
            if (e != held) e->gameObject().setActive(false);
        engine::GameObject& player = g.object("Player");
        // Just off its ground, straight ahead of it and close: any soldier awake would shoot.
        const glm::vec3 at = plan.position;
        const glm::vec3 ahead = held->transform().forward();
        glm::vec3 outside = at + ahead * 2.0f;
        while (std::abs(outside.x - plan.ambush->center.x) <= plan.ambush->size.x / 2 &&
               std::abs(outside.z - plan.ambush->center.z) <= plan.ambush->size.z / 2)
            outside += ahead * 0.5f;
        outside += ahead * 1.0f;
        outside.y = player.transform().position().y;
        player.transform().setPosition(outside);
        g.seconds(5);
        EXPECT_EQ(held->shotsFired(), 0);
        EXPECT_LT(glm::distance(held->transform().position(), at), 0.05f);
        EXPECT_FALSE(held->gameObject().getComponent<Ambush>()->sprung());

        if (hit)
            held->applyDamage(1);
        else
            player.transform().setPosition(
                {plan.ambush->center.x, outside.y, plan.ambush->center.z});
        g.seconds(3);
        EXPECT_TRUE(held->gameObject().getComponent<Ambush>()->sprung());
        EXPECT_NE(held->state(), kits::EnemyState::Idle);
    }
}

// A reinforcement is one of the level's enemies from the first frame, on the counter and in the
// kill mission's count: the level is not won before it has come and been killed.
TEST(Encounters, AReinforcementCountsFromTheStartAndTheLevelWaitsForIt) {
    int number = 0;
    const int level = firstLevelWhere([](const LevelEnemy& e) { return bool(e.arrivesAfter); },
                                      number, "Mission6");
    const LevelPlan& plan = planOf(level);
    const LevelEnemy& late = plan.enemies[number - 1];
    GameWorld g;
    g.play(level);
    const std::string all = std::to_string(plan.enemies.size());
    EXPECT_EQ(g.text("finalEnemyShowText"), all + "/" + all);
    EXPECT_EQ(g.component<MissionAI>("MissionAI").enemiesToKill,
              static_cast<int>(plan.enemies.size()));
    const std::string path = "Levels" + std::to_string(level) + "/Enemy" + std::to_string(number);
    EXPECT_EQ(g.object(path).tag, "Soldier");
    EXPECT_EQ(enemyNamed(g, level, number), nullptr) << "no body before it arrives";

    // Everyone already here dies: the level goes on.
    for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>()) e->applyDamage(1e6f);
    g.seconds(3);
    EXPECT_FALSE(g.gm().isCompleted);

    g.seconds(*late.arrivesAfter);
    kits::Enemy* came = enemyNamed(g, level, number);
    ASSERT_NE(came, nullptr);
    EXPECT_FALSE(g.gm().isCompleted);
    for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>()) e->applyDamage(1e6f);
    g.seconds(3);
    EXPECT_TRUE(g.gm().isCompleted);
    EXPECT_EQ(g.component<MissionAI>("MissionAI").enemiesToKill, 0);
    EXPECT_EQ(EnemyLeft::instance->myenemiesleft, 0);
}
