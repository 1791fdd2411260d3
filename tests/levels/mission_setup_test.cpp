// The objectives as the gameplay scene places them in each level's content.
#include "levels/mission_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "kits/enemy.h"
#include "levels/mission_ai.h"
#include "levels/tutorial.h"
#include "platform/physics/physics.h"

namespace {

// Levels are numbered from 1 and the list from 0. The use of at() makes a number outside the list
// throw instead of reading past it.
const LevelPlan& planOf(int level) { return shippedLevels()->levels.at(level - 1); }

// The first level of the shipped file with that mission kind.
int firstLevelWith(const std::string& mission) {
    for (int n = 1; n <= 30; ++n)
        if (planOf(n).mission == mission) return n;
    // Throwing ends the calling test with the name of the kind, where a made-up level number would
    // let it run on the wrong content.
    throw std::runtime_error("no level with " + mission);
}

// A game world that is already playing level n when the constructor returns.
struct Level : GameWorld {
    explicit Level(int n) { play(n); }
    MissionAI& ai() { return component<MissionAI>("MissionAI"); }
    // Demands that the other flag is clear as well, so a level marked both completed and over is
    // neither won nor lost.
    bool won() const {
        return GameManager::instance->isCompleted && !GameManager::instance->isOver;
    }
    bool lost() const {
        return GameManager::instance->isOver && !GameManager::instance->isCompleted;
    }
    // Moves the player directly, without walking, then runs two frames so that whatever reacts to
    // the new position has done so before the caller checks.
    void putPlayerAt(const glm::vec3& p) {
        object("Player").transform().setPosition(p);
        frames(2);
    }
};

TEST(MissionSetup, EveryLevelGetsTheObjectiveOfItsKind) {
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        // A new world for every level, so nothing left by one level can satisfy the checks of the
        // next.
        Level g(n);
        const LevelPlan& plan = planOf(n);
        EXPECT_EQ(g.ai().mission, missionFromName(plan.mission));
        // Compares addresses, which proves that the objective found is the one under this level's
        // own root and not one belonging to another level.
        EXPECT_EQ(&g.ai().gameObject(),
                  g.object("Levels" + std::to_string(n)).findChild("MissionAI"));
        EXPECT_EQ(g.text("briefingText"), plan.briefing);
        EXPECT_EQ(g.text("txt"), plan.title);
        EXPECT_EQ(g.text("txtimage"), plan.goal);
        // Each soldier's patrol route is on the level as points in walking order.
        for (std::size_t e = 0; e < plan.enemies.size(); ++e) {
            // Names count from 1 while the plan counts from 0, so the first enemy of level 1 has
            // its route at Levels1/Enemy1Patrol and its first point at Point1.
            const std::string route =
                "Levels" + std::to_string(n) + "/Enemy" + std::to_string(e + 1) + "Patrol";
            const auto& points = plan.enemies[e].patrol;
            // Holds in both directions: an enemy with patrol points has a route object, and one
            // without them has none.
            EXPECT_EQ(g.world.findIncludingHidden(route) != nullptr, !points.empty()) << route;
            for (std::size_t k = 0; k < points.size(); ++k)
                EXPECT_EQ(g.object(route + "/Point" + std::to_string(k + 1)).transform().position(),
                          points[k]);
        }
        bool timed = plan.mission == "Mission2" || plan.mission == "Mission4";
        EXPECT_EQ(g.shown("timerPanel"), timed);
        EXPECT_EQ(g.shown("_Time_Bomb"), plan.mission == "Mission5");
        EXPECT_EQ(g.shown("pnGamePlay/Fire"),
                  plan.mission != "Mission2" && plan.mission != "Mission5");
        EXPECT_FALSE(g.shown("tutorials1") && n != 1);
        // The car and the bomb place are on open floor, clear of cover and deadly ground.
        for (const char* place : {"carSpecialCollider", "_bombPlacingPosition"}) {
            // Only some levels show a car or a bomb place, so an absent one is skipped and not
            // counted as a failure.
            engine::GameObject* o = g.world.find(place);
            if (!o) continue;
            engine::Bounds b = o->getComponent<engine::Collider>()->bounds();
            // The arena is centred on the origin and its sizes are full widths, hence the halves.
            // Its y component is the depth along z.
            EXPECT_LT(std::abs(b.max.x), plan.arena.x / 2);
            EXPECT_LT(std::abs(b.max.z), plan.arena.y / 2);
            // Plan boxes are stored as centre and size, while overlaps() takes two corners, so
            // half the size is taken off and added on.
            for (const auto* boxes : {&plan.walls, &plan.gameover})
                for (const LevelBox& box : *boxes)
                    EXPECT_FALSE(
                        b.overlaps({box.center - box.size / 2.0f, box.center + box.size / 2.0f}))
                        << place;
        }
    }
}

TEST(MissionSetup, SoldiersKilledCountTowardsTheKillMission) {
    for (const char* kind : {"Mission3", "Mission6"}) {
        SCOPED_TRACE(kind);
        Level g(firstLevelWith(kind));
        int soldiers = static_cast<int>(planOf(firstLevelWith(kind)).enemies.size());
        EXPECT_EQ(g.ai().enemiesToKill, soldiers);
        auto enemies = g.world.findObjectsOfType<kits::Enemy>();
        enemies.front()->applyDamage(1e6f);
        g.frames(1);
        EXPECT_EQ(g.ai().enemiesToKill, soldiers - 1);
        // The list still holds the soldier killed above, who is hit a second time, so the check
        // below accepts a count under zero too.
        for (kits::Enemy* e : enemies) e->applyDamage(1e6f);
        g.frames(1);
        EXPECT_LE(g.ai().enemiesToKill, 0);
        EXPECT_TRUE(g.won());
    }
}

TEST(MissionSetup, TheCarCountsOnceItHasHadItsAction) {
    int n = firstLevelWith("Mission2");
    Level g(n);
    glm::vec3 car = g.object("carSpecialCollider").transform().position();
    glm::vec3 spawn = g.object("Player").transform().position();
    // Reaching the car too early must not win. The player is moved away again so that the later
    // visit is a fresh arrival after the car has been assigned.
    g.putPlayerAt(car);  // before the car is ready
    g.putPlayerAt(spawn);
    EXPECT_FALSE(g.won());
    g.seconds(0.5);
    EXPECT_TRUE(g.log.contains("car special assigning"));
    g.putPlayerAt(car);
    EXPECT_TRUE(g.won());
    EXPECT_TRUE(g.log.contains("Mission DOne"));
}

TEST(MissionSetup, BombPlantedAtItsPlaceWinsWhenThePlayerGetsClear) {
    // Both rounds plant the bomb in the same way and differ only in where the player stands when
    // it goes off.
    for (bool getClear : {true, false}) {
        SCOPED_TRACE(getClear);
        Level g(firstLevelWith("Mission5"));
        glm::vec3 place = g.object("_bombPlacingPosition").transform().position();
        glm::vec3 spawn = g.object("Player").transform().position();
        // No enemy may end the level first.
        for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>())
            e->gameObject().setActive(false);
        g.putPlayerAt(place);
        EXPECT_FALSE(g.shown("_Time_Bomb"));
        // The player either returns to the spawn point or stays one unit from the bomb.
        g.putPlayerAt(getClear ? spawn : place + glm::vec3(0, 0, 1));
        // The level is still undecided after 18.5 seconds, and one second more settles it. The
        // blood panel then shows only for the player who stayed close.
        g.seconds(18.5);
        EXPECT_FALSE(g.won() || g.lost());
        EXPECT_NE(g.object("explosionObjects").getComponent<engine::Rigidbody>(), nullptr);
        g.seconds(1);
        EXPECT_EQ(g.won(), getClear);
        EXPECT_EQ(g.shown("pnBlood"), !getClear);
    }
}

TEST(MissionSetup, LevelOneTutorialFollowsTheHudControls) {
    Level g(1);
    EXPECT_TRUE(g.shown("tutorials1"));
    g.world.input().setAxis("Vertical", 1);
    g.frames(1);
    // Releases the axis after one frame, so that the movement input does not run on into the
    // following steps.
    g.world.input().setAxis("Vertical", 0);
    EXPECT_FALSE(g.shown("tutorials1"));
    // The finished hint disappears at once, but the next one comes after a pause, which 1.1
    // seconds is enough to cover.
    g.seconds(1.1);
    EXPECT_TRUE(g.shown("tutorials2"));
    g.world.input().setAxis("Mouse X", 0.5f);
    g.frames(1);
    g.world.input().setAxis("Mouse X", 0);
    g.seconds(1.1);
    const char* buttons[] = {"Jump",       "GunChange",       "Fire",
                             "HealthPack", "btnOpenBriefing", "btnCloseBriefing",
                             "Gernade"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(buttons[i]);
        // The two axis steps used hints 1 and 2, so the buttons start at 3: Jump belongs to
        // tutorials3 and Gernade to tutorials9. The final count of 9 is these seven plus the two.
        EXPECT_TRUE(g.shown("tutorials" + std::to_string(i + 3)));
        g.click(buttons[i]);
        g.seconds(1.1);
    }
    EXPECT_EQ(g.component<Tutorial>("Tutorial").count, 9);
    EXPECT_TRUE(g.won());
    EXPECT_TRUE(g.log.contains("First Click1"));
}

}  // namespace
