/*
 * Drives the tutorial through its controls in a small mission world and checks which hint object
 * is active after each one. The fixture builds the mission component, the tutorial and one hidden
 * hint per step, then runs a frame so that the first hint comes up. The tests call the controls
 * through a table of member pointers and let simulated time pass between them, because the next
 * hint comes only after a delay.
 */
#include "levels/tutorial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/mission_ai.h"
#include "mission_fixture.h"

namespace {

struct TutorialLevel : MissionWorld {
    Tutorial* tutorial = nullptr;
    std::vector<engine::GameObject*> hints;

    explicit TutorialLevel(int level) : MissionWorld(level) {
        world.createObject("MissionAI").addComponent<MissionAI>().mission = Mission::Mission1;
        tutorial = &world.createObject("Tutorial").addComponent<Tutorial>();
        for (int i = 1; i <= Tutorial::kSteps; ++i) {
            hints.push_back(&hidden("tutorials" + std::to_string(i)));
            // Both lists grow together, so index i is the same hint in each; "tutorials1" is
            // reported as 0 by shownHints.
            tutorial->tutorials.push_back(hints.back()->handle());
        }
        frames(1);
    }
    std::vector<int> shownHints() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < hints.size(); ++i)
            if (hints[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }
};

using Step = void (Tutorial::*)();
// Entry k - 1 is the control that takes count from k - 1 to k, so the order here is the order the
// tutorial demands.
const Step kInOrder[] = {
    &Tutorial::CharacterMove, &Tutorial::CharacterRotate, &Tutorial::PickUpCar,
    &Tutorial::GunAimSet,     &Tutorial::ShootFire,       &Tutorial::PlayerHealth,
    &Tutorial::MissionHelp,   &Tutorial::MissionKey,      &Tutorial::Radar};

TEST(Tutorial, HintsFollowTheControlsInOrderThenTheMissionIsDone) {
    TutorialLevel level(1);
    EXPECT_EQ(level.shownHints(), std::vector<int>{0});
    for (int k = 1; k <= Tutorial::kSteps; ++k) {
        SCOPED_TRACE(k);
        (level.tutorial->*kInOrder[k - 1])();
        EXPECT_EQ(level.tutorial->count, k);
        EXPECT_TRUE(level.shownHints().empty());
        // 0.9 s falls short of the delay and 0.9 + 0.2 = 1.1 s is past it. After the last step the
        // same wait ends in the win.
        level.seconds(0.9);
        EXPECT_TRUE(level.shownHints().empty());
        EXPECT_TRUE(level.undecided());
        level.seconds(0.2);
        if (k < Tutorial::kSteps) {
            EXPECT_EQ(level.shownHints(), std::vector<int>{k});
        }
    }
    EXPECT_TRUE(level.won());
    EXPECT_TRUE(level.log.contains("First Click1"));
}

TEST(Tutorial, AControlOutOfOrderDoesNothing) {
    TutorialLevel level(1);
    level.tutorial->CharacterMove();
    level.tutorial->CharacterMove();  // again: already done
    level.seconds(1.1);
    level.tutorial->CharacterRotate();
    level.tutorial->PickUpCar();
    level.seconds(1.1);
    level.tutorial->ShootFire();  // before GunAimSet
    level.tutorial->Radar();
    level.seconds(1.1);
    // Move, rotate and pick up were accepted, which makes 3; the repeat and the two early controls
    // left count alone.
    EXPECT_EQ(level.tutorial->count, 3);
    EXPECT_EQ(level.shownHints(), std::vector<int>{3});
    level.tutorial->GunAimSet();
    EXPECT_EQ(level.tutorial->count, 4);
}

TEST(Tutorial, OnAnotherLevelOnlyTheFirstHintShows) {
    TutorialLevel level(2);
    EXPECT_EQ(level.shownHints(), std::vector<int>{0});
    for (Step s : kInOrder) (level.tutorial->*s)();
    level.seconds(2);
    EXPECT_EQ(level.tutorial->count, 0);
    EXPECT_EQ(level.shownHints(), std::vector<int>{0});
    EXPECT_TRUE(level.undecided());
    EXPECT_TRUE(level.log.contains("First Click2"));
}

TEST(Tutorial, FinishingWithoutAMissionIsALoggedError) {
    TutorialLevel level(1);
    level.world.destroy(*level.world.find("MissionAI"));
    for (Step s : kInOrder) {
        (level.tutorial->*s)();
        level.seconds(1.1);
    }
    EXPECT_TRUE(level.log.containsError("no MissionAI"));
    EXPECT_TRUE(level.undecided());
}

}  // namespace
