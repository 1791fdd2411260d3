// The menu camera's turn, spinning parts, the start-up marker and the clip player.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/animation_player.h"
#include "gameplay/camera_rotator.h"
#include "gameplay/ponit.h"
#include "gameplay/wheel_mover.h"
#include "platform/world_fixture.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

using engine::GameObject;

// The heading of an object about the vertical axis, degrees in (-180, 180].
float heading(const GameObject& o) {
    glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

void expectNear(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

struct RotatorCase {
    const char* name;
    float speedRotator;
    float parentHeading;  // the rotator's parent turned about the vertical axis
    std::vector<std::pair<float, int>> swipes;  // "Mouse X" value held for that many frames
    float heading;                              // the rotator's world heading afterwards
};

class CameraRotatorTest : public testing::TestWithParam<RotatorCase> {};

TEST_P(CameraRotatorTest, TurnsBySwipeOrSpinsOnItsOwn) {
    const RotatorCase& c = GetParam();
    HeadlessWorld h;
    GameObject& holder = h.world.createObject("holder");
    holder.transform().setEulerAngles({0, c.parentHeading, 0});
    GameObject& camera = h.world.createObject("camera", &holder);
    camera.addComponent<CameraRotator>().speedRotator = c.speedRotator;
    for (auto [value, frames] : c.swipes) {
        h.world.input().setAxis("Mouse X", value);
        h.frames(frames);
    }
    EXPECT_NEAR(heading(camera), c.heading, 1e-3f);
}

// speedTouch stays at its default of 2 degrees per unit of swipe.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRotatorTest,
    testing::Values(
        RotatorCase{"IdleSpinFollowsGameTime", 45, 0, {{0.0f, 60}}, 45},
        RotatorCase{"SwipeTurnsTheOtherWay", 45, 0, {{0.5f, 3}}, -3},
        RotatorCase{"NegativeSwipe", 0, 0, {{-2.0f, 10}}, 40},
        // The idle spin does not count towards the swipe heading: the next swipe jumps back.
        RotatorCase{"SwipeAfterIdleSpinJumpsBack", 90, 0, {{0.5f, 2}, {0.0f, 30}, {0.5f, 1}}, -3},
        RotatorCase{"IdleSpinCarriesOnFromTheSwipe", 45, 0, {{1.0f, 1}, {0.0f, 60}}, 43},
        // The swipe heading is a world orientation, whatever the parent's turn.
        RotatorCase{"SwipeSetsWorldHeading", 0, 90, {{1.0f, 1}}, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraRotator, StandsStillWhilePaused) {
    HeadlessWorld h;
    GameObject& camera = h.world.createObject("camera");
    camera.addComponent<CameraRotator>().speedRotator = 45;
    h.world.clock().setTimeScale(0);
    h.frames(30);
    EXPECT_NEAR(heading(camera), 0, 1e-4f);
    // A swipe still turns the view: it is not timed.
    h.world.input().setAxis("Mouse X", 1);
    h.frames(1);
    EXPECT_NEAR(heading(camera), -2, 1e-3f);
}

struct WheelCase {
    const char* name;
    bool X, Y, Z;
    float turnSpeed;
    float direction;
    int frames;
    float frameTime;
    glm::vec3 forward;  // the object's forward and up axes afterwards
    glm::vec3 up;
};

class WheelMoverTest : public testing::TestWithParam<WheelCase> {};

TEST_P(WheelMoverTest, TurnsAboutItsOwnAxesEveryFrame) {
    const WheelCase& c = GetParam();
    HeadlessWorld h;
    GameObject& wheel = h.world.createObject("wheel");
    auto& mover = wheel.addComponent<WheelMover>();
    mover.X = c.X;
    mover.Y = c.Y;
    mover.Z = c.Z;
    mover.turnSpeed = c.turnSpeed;
    mover.direction = c.direction;
    h.frames(c.frames, c.frameTime);
    expectNear(wheel.transform().forward(), c.forward);
    expectNear(wheel.transform().up(), c.up);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WheelMoverTest,
    testing::Values(
        WheelCase{
            "NoAxisStaysStill", false, false, false, 10, 1, 9, 1.0f / 60, {0, 0, 1}, {0, 1, 0}},
        WheelCase{"AboutY", false, true, false, 10, 1, 9, 1.0f / 60, {1, 0, 0}, {0, 1, 0}},
        WheelCase{
            "DirectionReverses", false, true, false, 10, -1, 9, 1.0f / 60, {-1, 0, 0}, {0, 1, 0}},
        // Degrees per frame: a slow frame rate turns just as far per frame.
        WheelCase{"PerFrameNotPerSecond", false, true, false, 10, 1, 9, 0.5f, {1, 0, 0}, {0, 1, 0}},
        WheelCase{"AboutX", true, false, false, 90, 1, 1, 1.0f / 60, {0, -1, 0}, {0, 0, 1}},
        // x first, then z as the x turn left it.
        WheelCase{"XThenNewZ", true, false, true, 90, 1, 1, 1.0f / 60, {0, -1, 0}, {-1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ponit, ClearsAssignedWhenItStarts) {
    HeadlessWorld h;
    auto& point = h.world.createObject("Ponit").addComponent<Ponit>();
    point.Assigned = true;
    h.frames(1);
    EXPECT_FALSE(point.Assigned);
    // Only the start clears it.
    point.Assigned = true;
    h.frames(5);
    EXPECT_TRUE(point.Assigned);
}

TEST(AnimationPlayer, LoopsOrEndsOnItsLastPose) {
    HeadlessWorld h;
    GameObject& o = h.world.createObject("character");
    auto& looping = o.addComponent<AnimationPlayer>();
    looping.clip = {"Idle", 0.5f};
    looping.wrapMode = WrapMode::Loop;
    auto& once = h.world.createObject("other").addComponent<AnimationPlayer>();
    once.clip = {"Walk", 0.5f};
    looping.play();
    once.play();
    h.frames(40);  // two thirds of a second
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_NEAR(looping.time(), 2.0f / 3 - 0.5f, 1e-3f);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0.5f);
    once.play();
    EXPECT_TRUE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0);
}

}  // namespace
