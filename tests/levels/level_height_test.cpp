// Raised ground in a level: the level file's platforms, ramps, stairs, ladders and drops, and a
// small level built from them where soldiers climb to a roof, the player walks up and falls off,
// and the roof's edge stops a shot.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "damaged_level_file.h"
#include "kits/enemy.h"
#include "kits/fps_controller.h"
#include "levels/level_catalog.h"
#include "levels/level_content.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"

using nlohmann::json;

namespace {

// A roof 3 high over x -4..4, z 6..14; a ramp up to its south edge, a ladder on its north side
// and a drop off its east side. Each case keeps the ways it needs.
struct Ways {
    bool ramp = false, ladder = false, drop = false, stairs = false;
};

LevelPlan roofLevel(Ways ways) {
    LevelPlan plan;
    plan.title = "Roof";
    plan.layout = "rooftops";
    plan.mission = "Mission1";
    plan.arena = {30, 40};
    plan.platforms.push_back({{0, 1.5f, 10}, {8, 3, 8}});
    if (ways.ramp) plan.ramps.push_back({{0, 0, 0}, {0, 3, 6}, 3.5f});
    if (ways.stairs) plan.stairs.push_back({{0, 0, 0}, {0, 3, 6}, 3.5f, 15});
    if (ways.ladder)
        plan.links.push_back(
            {LevelLink::Kind::Ladder, {0, 0, 15.2f}, {0, 3, 12.8f}, glm::vec3(0, 0, 14)});
    if (ways.drop)
        plan.links.push_back({LevelLink::Kind::Drop, {2.8f, 3, 10}, {5.5f, 0, 10}, std::nullopt});
    return plan;
}

struct HeightWorld {
    engine::World world{engine::Services::forTests(1.7e9)};
    engine::LogCapture log;
    std::shared_ptr<LevelPlan> plan;
    engine::GameObject* level = nullptr;

    explicit HeightWorld(LevelPlan p) : plan(std::make_shared<LevelPlan>(std::move(p))) {
        engine::Log::setEcho(false);
    }
    void build() {
        level = &world.createObject("Level");
        level->setActive(false);
        level->addComponent<LevelContent>().plan = plan;
        level->setActive(true);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60);
    }
    float feet(const engine::GameObject& o) const {
        return o.getComponent<engine::CharacterController>()->bounds().min.y;
    }
};

bool overRoof(const glm::vec3& p) { return std::abs(p.x) < 4 && p.z > 6 && p.z < 14; }

}  // namespace

TEST(LevelHeightFile, BadRaisedGroundIsRefusedNamingTheField) {
    auto ramp = [](json from, json to, double width) {
        return json{{"from", std::move(from)}, {"to", std::move(to)}, {"width", width}};
    };
    const level_file_test::Damage cases[] = {
        {[&](json& d) {
             d["levels"][0]["ramps"] = json::array({ramp({0, 0, 0}, {2, 1, 2}, 3)});
         },
         "level 1: field 'ramps[0]': must run straight along x or z"},
        {[&](json& d) {
             d["levels"][0]["stairs"] = json::array({ramp({0, 2, 0}, {0, 1, 4}, 3)});
         },
         "level 1: field 'stairs[0].to': must be higher than 'from'"},
        {[&](json& d) {
             d["levels"][0]["ramps"] = json::array({ramp({0, 0, 0}, {0, 3, 4}, 3)});
         },
         "level 1: field 'ramps[0]': too steep to walk"},
        {[&](json& d) {
             d["levels"][0]["stairs"] = json::array({ramp({0, 0, -30}, {0, 21, 30}, 3)});
         },
         "level 1: field 'stairs[0].to': must be at most 20 higher"},
        {[&](json& d) {
             d["levels"][0]["ramps"] = json::array({ramp({0, 0, 0}, {0, 1, 4}, 1)});
         },
         "level 1: field 'ramps[0].width': must be at least 3"},
        {[&](json& d) {
             d["levels"][0]["ramps"] = json::array({ramp({0, 0, 0}, {0, 1, 99}, 3)});
         },
         "level 1: field 'ramps[0].to': must lie inside the arena"},
        {[&](json& d) {
             d["levels"][1]["platforms"] = {{{"center", {0, 1, 0}}, {"size", {1, 2, 6}}}};
         },
         "level 2: field 'platforms[0].size': must be at least 5 across and 5 deep"},
        {[&](json& d) {
             d["levels"][2]["links"] = {{{"kind", "rope"}, {"from", {0, 0, 0}}, {"to", {0, 3, 0}}}};
         },
         "level 3: field 'links[0].kind': must be ladder or drop"},
        {[&](json& d) {
             d["levels"][2]["links"] = {
                 {{"kind", "ladder"}, {"from", {0, 0, 0}}, {"to", {0, 0.2, 1}}}};
         },
         "level 3: field 'links[0].to': a ladder's top must be at least 0.5 above its foot"},
        {[&](json& d) {
             d["levels"][2]["links"] = {{{"kind", "drop"}, {"from", {0, 0, 0}}, {"to", {0, 0, 1}}}};
         },
         "level 3: field 'links[0].to': a drop must fall 0.5 to 8 below 'from'"},
        {[&](json& d) {
             d["levels"][2]["platforms"] = {{{"center", {0, 1.5, 0}}, {"size", {5, 3, 5}}}};
             d["levels"][2]["links"] = {
                 {{"kind", "ladder"}, {"from", {0, 0, 6}}, {"to", {0, 3, 1}}}};
         },
         "level 3: field 'links[0]': its ends must lie within 3 of each other"},
        // A ladder that stands inside the block it should lean on.
        {[&](json& d) {
             d["levels"][2]["platforms"] = {{{"center", {0, 1.5, 0}}, {"size", {5, 3, 5}}}};
             d["levels"][2]["links"] = {
                 {{"kind", "ladder"}, {"from", {0, 0, 0.5}}, {"to", {0, 3, 1.5}}}};
         },
         "level 3: field 'links[0]': a ladder must lean on a wall or a platform"},
        // A ladder's top in mid-air: nothing there to climb onto.
        {[&](json& d) {
             d["levels"][2]["links"] = {
                 {{"kind", "ladder"}, {"from", {0, 0, 0}}, {"to", {0, 7.3, 1}}}};
         },
         "level 3: field 'links[0].to': must stand on the ground, a wall, a platform, a ramp"},
    };
    level_file_test::expectEachRefused(cases);
    // The same ways set right are read as they are written.
    json doc = json::parse(level_file_test::shippedText());
    auto& l = doc["levels"][2];
    l["platforms"] = {{{"center", {0, 1.5, 0}}, {"size", {5, 3, 5}}}};
    l["stairs"] = json::array({ramp({3, 0, 0}, {9, 3, 0}, 3)});
    l["links"] = {{{"kind", "ladder"}, {"from", {0, 0, -2.8}}, {"to", {0, 3, -1}}},
                  {{"kind", "drop"}, {"from", {8, 3, 0}}, {"to", {10, 0, 0}}}};
    const LevelPlan plan = LevelCatalog::parse(doc.dump(), "x").levels[2];
    ASSERT_EQ(plan.stairs.size(), 1u);
    const LevelBox box = plan.stairs[0].box();
    EXPECT_EQ(box.center, glm::vec3(6, 1.5f, 0));
    EXPECT_EQ(box.size, glm::vec3(6, 3, 3));
    EXPECT_EQ(plan.stairs[0].axis(), 0);
    EXPECT_TRUE(plan.stairs[0].rising());
    EXPECT_EQ(plan.stairs[0].steps, 15);  // of 0.2 each
    ASSERT_EQ(plan.links.size(), 2u);
    // The ladder leans on the platform's south face.
    ASSERT_TRUE(plan.links[0].ladder);
    EXPECT_NEAR(glm::length(*plan.links[0].ladder - glm::vec3(0, 0, -2.5f)), 0, 1e-4f);
    EXPECT_EQ(plan.links[1].kind, LevelLink::Kind::Drop);
    EXPECT_FALSE(plan.links[1].ladder);
}

// The mesh joins the roof to the ground only by the ways the level has, and a drop only
// downwards.
TEST(LevelHeight, TheRoofIsReachedOnlyByItsWays) {
    struct Case {
        Ways ways;
        bool up, down;
    };
    const Case cases[] = {
        {{}, false, false},
        {{.ramp = true}, true, true},
        {{.stairs = true}, true, true},
        {{.ladder = true}, true, true},
        {{.drop = true}, false, true},
    };
    const glm::vec3 ground{0, 0, -10}, roof{0, 3, 10};
    for (const Case& c : cases) {
        HeightWorld w(roofLevel(c.ways));
        w.build();
        const engine::NavMesh* mesh = engine::Navigation::of(w.world, w.level).mesh();
        ASSERT_TRUE(mesh);
        auto reaches = [&](const glm::vec3& from, const glm::vec3& to) {
            auto path = mesh->path(from, to);
            return !path.empty() && glm::length(path.back() - to) < 0.5f;
        };
        EXPECT_EQ(reaches(ground, roof), c.up) << c.ways.ramp << c.ways.ladder << c.ways.drop;
        EXPECT_EQ(reaches(roof, ground), c.down) << c.ways.ramp << c.ways.ladder << c.ways.drop;
    }
}

// A soldier on patrol to the roof walks up the ramp, or climbs the ladder; one on the roof comes
// down the drop. Their bodies go where their agents go, up and down.
TEST(LevelHeight, SoldiersClimbToTheRoofByRampOrLadderAndComeDownADrop) {
    struct Case {
        const char* name;
        Ways ways;
        glm::vec3 start;
        glm::vec3 goal;
        // A place on the way, with its height: the ramp's middle, the ladder half climbed,
        // the air off the roof's edge.
        std::function<bool(const glm::vec3& at, float feet)> onTheWay;
    };
    const Case cases[] = {
        {"ramp",
         {.ramp = true},
         {0, 1, -8},
         {0, 4, 10},
         [](const glm::vec3& p, float feet) {
             return std::abs(p.x) < 1.75f && p.z > 2 && p.z < 4 && feet > 1 && feet < 2;
         }},
        {"ladder",
         {.ladder = true},
         {0, 1, 19},
         {0, 4, 10},
         [](const glm::vec3& p, float feet) {
             return std::abs(p.x) < 1 && p.z > 14.4f && feet > 1 && feet < 2;
         }},
        {"drop",
         {.drop = true},
         {0, 4, 10},
         {9, 1, 10},
         [](const glm::vec3& p, float feet) { return p.x > 4.4f && feet > 0.5f && feet < 2.5f; }},
    };
    for (const Case& c : cases) {
        LevelPlan plan = roofLevel(c.ways);
        LevelEnemy e;
        e.position = c.start;
        e.speed = 3;
        e.range = 10;
        e.patrol = {c.goal, c.goal + glm::vec3(0, 0, 1)};
        plan.enemies.push_back(e);
        HeightWorld w(std::move(plan));
        w.build();
        engine::GameObject& soldier = *w.level->findChild("Enemy1");
        bool passed = false;
        for (int i = 0; i < 60 * 20 && !passed; ++i) {
            w.frames(1);
            passed = c.onTheWay(soldier.transform().position(), w.feet(soldier));
        }
        EXPECT_TRUE(passed) << c.name;
        w.frames(60 * 6);
        const glm::vec3 at = soldier.transform().position();
        EXPECT_LT(glm::length(glm::vec2(at.x - c.goal.x, at.z - c.goal.z)), 2.5f) << c.name;
        EXPECT_NEAR(w.feet(soldier), c.goal.y - 1, 0.3f) << c.name;
    }
}

// The player walks up the ramp or the stairs onto the roof, stands on it and falls off its far
// edge.
TEST(LevelHeight, ThePlayerWalksUpOntoTheRoofAndFallsOffItsEdge) {
    for (Ways ways : {Ways{.ramp = true}, Ways{.stairs = true}}) {
        HeightWorld w(roofLevel(ways));
        w.build();
        engine::GameObject& player = w.world.createObject("Player");
        player.transform().setPosition({0, 1.01f, -3});
        player.addComponent<engine::CharacterController>();
        player.addComponent<kits::FpsController>();
        w.frames(10);
        w.world.input().setAxis("Vertical", 1);  // facing +z, up the ramp
        bool onRoof = false;
        for (int i = 0; i < 60 * 4 && !onRoof; ++i) {
            w.frames(1);
            onRoof =
                overRoof(player.transform().position()) && std::abs(w.feet(player) - 3) < 0.05f;
        }
        EXPECT_TRUE(onRoof) << ways.stairs;
        w.frames(static_cast<int>(60 * 1.8));
        w.world.input().setAxis("Vertical", 0);
        w.frames(60);
        EXPECT_GT(player.transform().position().z, 14.5f) << ways.stairs;
        EXPECT_NEAR(w.feet(player), 0, 0.05f) << ways.stairs;
    }
}

// Walking into the ladder climbs it onto the roof; standing beside it, or walking away from it,
// does not.
TEST(LevelHeight, ThePlayerClimbsTheLadderByWalkingIntoIt) {
    struct Case {
        float x, yaw;
        bool climbs;
    };
    const Case cases[] = {{0, 180, true}, {2.5f, 180, false}, {0, 0, false}};
    for (const Case& c : cases) {
        HeightWorld w(roofLevel({.ladder = true}));
        w.build();
        engine::GameObject& player = w.world.createObject("Player");
        player.transform().setPosition({c.x, 1.01f, 15.2f});
        player.transform().setEulerAngles({0, c.yaw, 0});
        player.addComponent<engine::CharacterController>();
        player.addComponent<kits::FpsController>();
        w.frames(5);
        w.world.input().setAxis("Vertical", 1);
        w.frames(60 * 2);
        w.world.input().setAxis("Vertical", 0);
        w.frames(10);
        EXPECT_EQ(overRoof(player.transform().position()) && std::abs(w.feet(player) - 3) < 0.05f,
                  c.climbs)
            << c.x << " " << c.yaw;
    }
}

// A soldier on the roof, the player on the ground to the south: a line at its legs meets the
// roof's edge, a line at its head gets past.
TEST(LevelHeight, TheRoofsEdgeStopsAShotAtTheLegsOfASoldierOnIt) {
    LevelPlan plan = roofLevel({});
    LevelEnemy e;
    e.position = {0, 4, 10};
    e.patrolRadius = 0;
    plan.enemies.push_back(e);
    HeightWorld w(std::move(plan));
    w.build();
    engine::GameObject& soldier = *w.level->findChild("Enemy1");
    const glm::vec3 eye{0, 1.6f, -12};
    auto first = [&](const glm::vec3& at) {
        auto hit = engine::Physics::raycast(w.world, eye, at - eye, 40);
        return hit ? &hit->collider->gameObject() : nullptr;
    };
    EXPECT_EQ(first({0, 3.2f, 10}), w.level->findChild("platform1"));
    EXPECT_EQ(first({0, 4.8f, 10}), &soldier);
}

// Each block has levels with raised ground, and every way up of the shipped levels works: the
// top of each ramp and stairs and both ends of each ladder and drop are reached from the spawn
// (or, where the player is held at a post, from where a soldier stands).
TEST(LevelHeightFile, EveryBlockHasRaisedGroundAndEveryWayUpIsReachedFromTheSpawn) {
    const auto& levels = shippedLevels()->levels;
    int blocksWithHeight[3] = {0, 0, 0};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelPlan& l = levels[i];
        std::vector<glm::vec3> ends;
        for (const auto* list : {&l.ramps, &l.stairs})
            for (const LevelRamp& r : *list) ends.push_back(r.to);
        for (const LevelLink& k : l.links) ends.insert(ends.end(), {k.from, k.to});
        if (ends.empty()) continue;
        ++blocksWithHeight[i / 10];
        auto mesh = engine::NavMesh::build(l.navGeometry());
        ASSERT_TRUE(mesh) << l.title;
        // Where a level holds the player at a post, the soldiers' ground stands for the spawn.
        glm::vec3 spawn{l.spawnPosition.x, 0, l.spawnPosition.z};
        if (l.mission == "Mission3")
            for (const LevelEnemy& e : l.enemies)
                if (std::abs(e.position.y - 1) < 0.01f) {
                    spawn = {e.position.x, 0, e.position.z};
                    break;
                }
        for (const glm::vec3& end : ends) {
            auto on = mesh->nearest(end, {1.0f, 0.5f, 1.0f});
            ASSERT_TRUE(on) << l.title << ": nothing to stand on at " << end.x << " " << end.z;
            auto path = mesh->path(spawn, *on);
            ASSERT_FALSE(path.empty()) << l.title;
            EXPECT_LT(glm::length(path.back() - *on), 0.3f)
                << l.title << ": no way from the spawn to " << end.x << " " << end.y << " "
                << end.z;
        }
    }
    for (int block = 0; block < 3; ++block) EXPECT_GT(blocksWithHeight[block], 0) << block + 1;
}
