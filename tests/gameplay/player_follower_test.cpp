// The follower character: walking to its target, arriving once, falling, and a broken set-up.
#include "gameplay/player_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <string>

#include "gameplay/animation_player.h"
#include "platform/physics/physics.h"
#include "platform/world_fixture.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

using engine::GameObject;

constexpr float kStep = 0.02f;  // one frame of this length is one physics step

struct FollowerWorld : HeadlessWorld {
    GameObject* character = nullptr;
    GameObject* target = nullptr;
    PlayerFollower* follower = nullptr;
    AnimationPlayer* animation = nullptr;

    // The character stands on a floor at the origin, facing +z; the target is `ahead` units in
    // front of it.
    explicit FollowerWorld(int followRange, float ahead, bool floor = true, float height = 1) {
        engine::World::Building batch(world);
        world.clock().setFixedDeltaTime(kStep);
        if (floor) {
            GameObject& ground = world.createObject("floor");
            ground.transform().setPosition({0, -0.5f, 0});
            ground.addComponent<engine::BoxCollider>().size = {200, 1, 200};
        }
        target = &world.createObject("targetPlayer");
        character = &world.createObject("Follower");
        character->transform().setPosition({0, height, 0});
        character->addComponent<engine::CharacterController>();
        animation = &character->addComponent<AnimationPlayer>();
        follower = &character->addComponent<PlayerFollower>();
        follower->Idle = {"Idle", 1.0f};
        follower->Walk = {"Walk", 1.0f};
        follower->maxForwardSpeed = 0.1f;  // 1 unit a second
        follower->gravity = 20;
        follower->followRange = followRange;
        follower->targetPlayer = target->handle();
        placeTarget(ahead);
    }
    // `ahead` units in front of where the character stands now, at its height.
    void placeTarget(float ahead) {
        target->transform().setPosition(character->transform().position() + glm::vec3(0, 0, ahead));
    }
    void steps(int n) { frames(n, kStep); }
    glm::vec3 at() const { return character->transform().position(); }
};

TEST(PlayerFollower, StartsIdleLooping) {
    FollowerWorld f(10, 20);
    f.steps(1);
    EXPECT_EQ(f.animation->clip.name, "Idle");
    EXPECT_EQ(f.animation->wrapMode, WrapMode::Loop);
    EXPECT_TRUE(f.animation->isPlaying());
    EXPECT_FALSE(f.follower->isNear);
}

TEST(PlayerFollower, WalksToTheTargetThenStopsForGood) {
    FollowerWorld f(10, 4);
    f.steps(1);  // lands on the floor: the first step only falls
    EXPECT_TRUE(f.log.contains("Distance: 4"));
    EXPECT_TRUE(f.log.contains("InSide Outer IF"));
    f.log.clear();
    const float z0 = f.at().z;
    f.steps(10);
    EXPECT_TRUE(f.log.contains("Inside Inner IF"));
    // Grounded: forward (0, 0, 10) x maxForwardSpeed, 1 unit a second along +z.
    EXPECT_NEAR(f.at().z - z0, 10 * kStep, 1e-3f);
    EXPECT_NEAR(f.follower->moveDirection.z, 1.0f, 1e-4f);
    EXPECT_EQ(f.animation->clip.name, "Walk");
    EXPECT_EQ(f.animation->wrapMode, WrapMode::Once);
    EXPECT_FALSE(f.follower->isNear);

    f.placeTarget(2.9f);
    f.steps(1);
    EXPECT_TRUE(f.follower->isNear);
    EXPECT_EQ(f.animation->clip.name, "Idle");
    EXPECT_EQ(f.animation->wrapMode, WrapMode::Once);

    // Arrived for good: a target within walking range again does not move it.
    f.placeTarget(8);
    const glm::vec3 stood = f.at();
    f.log.clear();
    f.steps(50);
    EXPECT_EQ(f.at(), stood);
    EXPECT_FALSE(f.log.contains("InSide Outer IF"));
    EXPECT_TRUE(f.follower->isNear);
}

TEST(PlayerFollower, TurnsTowardsTheTargetInTheHorizontalPlane) {
    FollowerWorld f(10, 0);
    // To the right and far above: only the horizontal direction counts.
    f.target->transform().setPosition({4, 3, 0});
    f.steps(1);
    // One step turns a tenth x 10 x 0.02 of the way: 18 of the 90 degrees.
    glm::vec3 fwd = f.character->transform().forward();
    EXPECT_NEAR(fwd.y, 0, 1e-5f);
    EXPECT_NEAR(glm::degrees(std::atan2(fwd.x, fwd.z)), 18, 1e-2f);
    // It walks meanwhile, and ends up facing the target from where it is.
    f.steps(60);
    fwd = f.character->transform().forward();
    const glm::vec3 to = f.target->transform().position() - f.at();
    EXPECT_NEAR(glm::degrees(std::atan2(fwd.x, fwd.z)), glm::degrees(std::atan2(to.x, to.z)), 2.0f);
    EXPECT_GT(f.at().x, 0.5f);
}

TEST(PlayerFollower, KeepsItsHorizontalSpeedAndFallsInTheAir) {
    FollowerWorld f(10, 6, /*floor=*/false, /*height=*/50);
    f.follower->moveDirection = {1, 0, 2};  // walked off a ledge at this velocity
    f.steps(3);
    EXPECT_FALSE(f.log.contains("Inside Inner IF"));
    EXPECT_NEAR(f.follower->moveDirection.x, 1, 1e-5f);
    EXPECT_NEAR(f.follower->moveDirection.z, 2, 1e-5f);
    EXPECT_NEAR(f.follower->moveDirection.y, -3 * 20 * kStep, 1e-4f);
    // Fallen by 0.4 + 0.8 + 1.2 of gravity x step time x step time.
    EXPECT_NEAR(f.at().y, 50 - (1 + 2 + 3) * 20 * kStep * kStep, 1e-4f);
    EXPECT_NEAR(f.at().x, 3 * kStep, 1e-4f);
}

TEST(PlayerFollower, TargetStraightAboveKeepsTheHeading) {
    FollowerWorld f(10, 0, /*floor=*/false, /*height=*/20);
    f.target->transform().setPosition({0, 24, 0});
    f.steps(3);
    const glm::vec3 fwd = f.character->transform().forward();
    EXPECT_FALSE(std::isnan(fwd.x) || std::isnan(fwd.y) || std::isnan(fwd.z));
    EXPECT_NEAR(fwd.z, 1, 1e-5f);
    EXPECT_LT(f.at().y, 20);  // it still walks, and so falls
}

struct PhaseCase {
    const char* name;
    int followRange;
    float distance;  // the target this far ahead on every step
    bool walks;
    bool arrives;
};

class FollowerPhaseTest : public testing::TestWithParam<PhaseCase> {};

TEST_P(FollowerPhaseTest, WalksArrivesOrWaits) {
    const PhaseCase& c = GetParam();
    // Up in the air, so a waiting step would show if it let the character fall.
    FollowerWorld f(c.followRange, c.distance, /*floor=*/false, /*height=*/20);
    f.steps(5);
    EXPECT_EQ(f.at() != glm::vec3(0, 20, 0), c.walks);
    EXPECT_EQ(f.follower->isNear, c.arrives);
    const char* clip = c.walks ? "Walk" : "Idle";
    EXPECT_EQ(f.animation->clip.name, clip);
    // Waiting leaves the looping idle clip of the start alone.
    EXPECT_EQ(f.animation->wrapMode, c.walks || c.arrives ? WrapMode::Once : WrapMode::Loop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowerPhaseTest,
    testing::Values(PhaseCase{"InRange", 10, 4, true, false},
                    PhaseCase{"AtTheRangeEdge", 10, 10, true, false},
                    PhaseCase{"BeyondRange", 10, 12, false, false},
                    PhaseCase{"WithinStopDistance", 10, 3, false, true},
                    // A range of 3 or less never walks, and arrives within 5 units.
                    PhaseCase{"ShortRangeNear", 3, 4, false, true},
                    PhaseCase{"ShortRangeFar", 3, 6, false, false},
                    PhaseCase{"ZeroRange", 0, 5, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerFollower, ArrivedRestartsIdleOnlyWithinFive) {
    FollowerWorld f(10, 2);
    f.steps(1);
    ASSERT_TRUE(f.follower->isNear);
    f.placeTarget(7);
    f.steps(60);  // the once-played idle clip has ended and nothing restarts it
    EXPECT_FALSE(f.animation->isPlaying());
    f.placeTarget(4);
    f.steps(1);
    EXPECT_TRUE(f.animation->isPlaying());
    EXPECT_EQ(f.animation->clip.name, "Idle");
}

TEST(PlayerFollower, MissingPartsAreReportedAndTheWorldGoesOn) {
    {
        FollowerWorld f(10, 4);
        f.follower->targetPlayer = nullptr;
        f.steps(3);
        EXPECT_TRUE(f.log.containsError("empty handle"));
    }
    {
        FollowerWorld f(10, 4);
        f.world.destroy(*f.character->getComponent<engine::CharacterController>());
        f.steps(3);
        EXPECT_TRUE(f.log.containsError("CharacterController"));
        EXPECT_EQ(f.at(), glm::vec3(0, 1, 0));
    }
    {
        FollowerWorld f(10, 20);
        f.world.destroy(*f.animation);
        f.steps(3);
        EXPECT_TRUE(f.log.containsError("AnimationPlayer"));
    }
}

}  // namespace
