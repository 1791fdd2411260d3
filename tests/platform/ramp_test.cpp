// Ramps and stairs: what a ray meets on them, and how a walker goes up, stands on and comes down
// them.
#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"

using namespace engine;

namespace {

// A slope 6 long along +z, 2 wide, from the ground up to 3 high: 26.6 degrees.
struct RampWorld {
    World world{Services::forTests(1.7e9)};
    RampCollider* ramp = nullptr;

    explicit RampWorld(int steps = 0) {
        World::Building batch(world);
        auto& floor = world.createObject("floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().size = {40, 1, 40};
        auto& r = world.createObject("ramp");
        r.transform().setPosition({0, 1.5f, 3});
        ramp = &r.addComponent<RampCollider>();
        ramp->size = {2, 3, 6};
        ramp->axis = 2;
        ramp->steps = steps;
        // The roof it leads up to.
        auto& roof = world.createObject("roof");
        roof.transform().setPosition({0, 1.5f, 10});
        roof.addComponent<BoxCollider>().size = {8, 3, 8};
    }

    CharacterController& walker(glm::vec3 at) {
        World::Building batch(world);
        auto& o = world.createObject("walker");
        o.transform().setPosition(at);
        return o.addComponent<CharacterController>();
    }

    // Walks `body` by `step` a frame under gravity, as the player's controller does; notes
    // whether it was ever off the ground.
    void walk(CharacterController& body, glm::vec3 step, int frames, bool* airborne = nullptr) {
        float fall = 0;
        for (int i = 0; i < frames; ++i) {
            fall = body.isGrounded() ? -1.0f / 60 : fall - 9.81f / 3600;
            body.move(step + glm::vec3(0, fall, 0));
            if (airborne && !body.isGrounded()) *airborne = true;
        }
    }
};

float feet(const CharacterController& c) { return c.bounds().min.y; }

}  // namespace

TEST(Ramp, RaysMeetItsSlopedTopOrItsStepsAndPassOverIt) {
    struct Case {
        int steps;
        glm::vec3 from, dir;
        std::optional<float> distance;  // none: the ray passes
    };
    const Case cases[] = {
        // Straight down onto the middle: the slope is 1.5 high at z = 3.
        {0, {0, 5, 3}, {0, -1, 0}, 3.5f},
        {0, {0, 5, 5.9f}, {0, -1, 0}, 5 - 2.95f},
        // Just over the top along the slope's own rise: it never touches it.
        {0, {0, 0.2f, -1}, {0, 0.5f, 1}, std::nullopt},
        // Level through the low end, under the slope's top: it meets the slope where the top
        // comes down to its height.
        {0, {0, 1, -2}, {0, 0, 1}, 4},
        // Stairs of 15 steps of 0.2: over z = 3 the step top is 1.6, not the slope's 1.5.
        {15, {0, 5, 3.1f}, {0, -1, 0}, 3.4f},
        // Level at 1.05, the stairs' fifth step (0.8 to 1.0) lets it by until the sixth (1.2),
        // which begins at z = 2.
        {15, {0, 1.05f, -2}, {0, 0, 1}, 4},
        // Beside it: nothing.
        {0, {3, 5, 3}, {0, -1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        RampWorld w(c.steps);
        auto hit = Physics::raycast(w.world, c.from, c.dir, 50);
        std::optional<float> got;
        if (hit && hit->collider == w.ramp) got = hit->distance;
        ASSERT_EQ(got.has_value(), c.distance.has_value())
            << "steps " << c.steps << " from z " << c.from.z << " y " << c.from.y;
        if (got) {
            EXPECT_NEAR(*got, *c.distance, 0.02f) << "steps " << c.steps;
        }
    }
}

// A shot fired from over the low end of a ramp starts inside the ramp's box but above its top:
// the ramp still stops it when it goes down into it.
TEST(Ramp, AShotFromAboveItsTopInsideItsBoxStillMeetsIt) {
    RampWorld w;
    const glm::vec3 from{0, 2.6f, 5};  // the top is 2.5 high here
    ASSERT_FALSE(w.ramp->contains(from));
    ASSERT_TRUE(w.ramp->contains({0, 2.4f, 5}));
    auto hit = Physics::raycast(w.world, from, {0, -1, -0.2f}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, w.ramp);
}

TEST(Ramp, AWalkerGoesUpItOntoTheRoofAndDownAgainKeepingToTheGround) {
    for (int steps : {0, 15}) {
        RampWorld w(steps);
        CharacterController& body = w.walker({0, 1.01f, -2});
        w.walk(body, {0, 0, 0}, 5);
        ASSERT_TRUE(body.isGrounded());
        // Up at 5 units a second.
        w.walk(body, {0, 0, 5.0f / 60}, 60 * 2);
        EXPECT_GT(body.transform().position().z, 7) << steps;
        EXPECT_NEAR(feet(body), 3, 0.05f) << steps;
        // Back down: grounded all the way, never in the air on the slope.
        bool airborne = false;
        w.walk(body, {0, 0, -5.0f / 60}, 60 * 2, &airborne);
        EXPECT_FALSE(airborne) << steps;
        EXPECT_LT(body.transform().position().z, -1) << steps;
        EXPECT_NEAR(feet(body), 0, 0.05f) << steps;
    }
}

TEST(Ramp, ItsHighSideIsAWallAndARoofsEdgeADrop) {
    RampWorld w;
    // Across the ramp where it is 2.4 high: it stops the walker as a wall does.
    CharacterController& side = w.walker({-3, 1.01f, 4.8f});
    w.walk(side, {5.0f / 60, 0, 0}, 60);
    EXPECT_LT(side.bounds().max.x, -1 + 0.01f);
    EXPECT_NEAR(feet(side), 0, 0.05f);
    // Off the roof's far edge: it falls to the ground.
    CharacterController& top = w.walker({0, 4.01f, 12});
    w.walk(top, {0, 0, 0}, 5);
    bool airborne = false;
    w.walk(top, {0, 0, 5.0f / 60}, 90, &airborne);
    EXPECT_TRUE(airborne);
    EXPECT_NEAR(feet(top), 0, 0.05f);
    EXPECT_GT(top.transform().position().z, 14);
}
