// Ramps and stairs in the first-person view and on the map: stairs as their steps, a ramp as a
// wedge whose top runs from the ground at its foot to its full height at its head.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/hud/level_view.h"
#include "frontend/render/first_person_scene.h"
#include "frontend/render/scene_renderer.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"
#include "platform/ui/rendering.h"

using namespace engine;

namespace {

RampCollider& ramp(World& world, glm::vec3 centre, glm::vec3 size, int steps, bool rising) {
    GameObject& o = world.createObject(steps ? "stairs" : "ramp");
    o.transform().setPosition(centre);
    auto& r = o.addComponent<RampCollider>();
    r.size = size;
    r.axis = 0;
    r.rising = rising;
    r.steps = steps;
    return r;
}

}  // namespace

TEST(RampDrawing, StairsAreTheirStepsAndARampItsOwnShape) {
    World world{Services::forTests(1.7e9)};
    ramp(world, {0, 1, 0}, {6, 2, 3}, 10, true);
    ramp(world, {0, 1, 10}, {6, 2, 3}, 0, true);
    world.createObject("eye").addComponent<Camera>();
    world.frame(1.0f / 60);
    frontend::LevelContents level = frontend::LevelView::collect(world);
    EXPECT_TRUE(level.solids.empty());  // neither is drawn as the box round it
    ASSERT_EQ(level.slopes.size(), 2u);
    auto scene = frontend::FirstPersonScene::collect(world, world.platform(), level);
    ASSERT_EQ(scene.boxes.size(), 10u);
    ASSERT_EQ(scene.ramps.size(), 1u);
    // The steps climb from 0.2 at the foot (x -3) to 2 at the head (x 3).
    EXPECT_NEAR(scene.boxes.front().bounds.max.y, 0.2f, 1e-4f);
    EXPECT_NEAR(scene.boxes.front().bounds.min.x, -3, 1e-4f);
    EXPECT_NEAR(scene.boxes.back().bounds.max.y, 2, 1e-4f);
    EXPECT_NEAR(scene.boxes.back().bounds.max.x, 3, 1e-4f);
}

TEST(RampDrawing, AWedgesTopRisesFromItsFootToItsHead) {
    for (bool rising : {true, false}) {
        World world{Services::forTests(1.7e9)};
        const Slope s = ramp(world, {0, 1, 0}, {6, 2, 3}, 0, rising).slope();
        frontend::MeshBuilder mesh;
        mesh.wedge(s, {});
        ASSERT_FALSE(mesh.vertices.empty());
        const float head = rising ? 3.0f : -3.0f;
        for (const auto& v : mesh.vertices) {
            // Every corner lies on the wedge: on the ground, or as high as the slope there.
            const float t = (v.position.x + 3) / 6;
            const float top = 2 * (rising ? t : 1 - t);
            EXPECT_TRUE(std::abs(v.position.y) < 1e-4f || std::abs(v.position.y - top) < 1e-4f)
                << v.position.x << " " << v.position.y;
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
        }
        // The top faces up and away from the head; the end at the head faces out.
        const auto& first = mesh.vertices.front();
        EXPECT_GT(first.normal.y, 0.9f);
        EXPECT_LT(first.normal.x * head, 0);
        const bool endFacesOut =
            std::any_of(mesh.vertices.begin(), mesh.vertices.end(), [&](auto& v) {
                return std::abs(v.position.x - head) < 1e-4f && v.normal.x * head > 0.99f;
            });
        EXPECT_TRUE(endFacesOut);
    }
}

// A ladder stands against its wall from its foot to a metre over the roof it leads to, rungs a
// step apart; a drop has nothing to draw.
TEST(RampDrawing, ALadderStandsAgainstItsWallUpPastTheRoof) {
    World world{Services::forTests(1.7e9)};
    auto& ladder = world.createObject("link1").addComponent<NavLink>();
    ladder.link = {{0, 0, -1.2f}, {0, 3, 1}, true, 1.5f, glm::vec3(0, 0, 0)};
    world.createObject("link2").addComponent<NavLink>().link = {
        {5, 3, 0}, {7, 0, 0}, false, 6, std::nullopt};
    world.createObject("eye").addComponent<Camera>();
    world.frame(1.0f / 60);
    frontend::LevelContents level = frontend::LevelView::collect(world);
    ASSERT_EQ(level.ladders.size(), 1u);
    auto scene = frontend::FirstPersonScene::collect(world, world.platform(), level);
    ASSERT_GT(scene.boxes.size(), 10u);  // two rails and rungs
    float highest = 0;
    int rungs = 0;
    for (const auto& b : scene.boxes) {
        // On the foot's side of the wall (z = 0), within a hand's breadth of it.
        EXPECT_LE(b.bounds.max.z, 0);
        EXPECT_GE(b.bounds.min.z, -0.2f);
        EXPECT_LE(std::abs(b.bounds.center().x), 0.3f);
        highest = std::max(highest, b.bounds.max.y);
        rungs += b.bounds.max.y - b.bounds.min.y < 0.1f;
    }
    EXPECT_NEAR(highest, 4, 1e-4f);
    EXPECT_EQ(rungs, 13);  // every 0.3 from 0.3 to 3.9
}
