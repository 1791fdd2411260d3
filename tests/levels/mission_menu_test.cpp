// The challenge panels as the main menu places them beside the mode panels.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "levels/level_catalog.h"
#include "levels/mission_levels_in_out_animations.h"
#include "platform/ui/widgets.h"
#include "platform/world_fixture.h"
#include "scenes/level_selection_scene.h"
#include "scenes/main_menu_scene.h"

namespace {

struct Menu : HeadlessWorld {
    Menu() {
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);  // no consent panel in front
        registerMainMenuScene();
        registerLevelSelectionScene();
        world.loadScene("MainMenu");
        frames(3);
    }
    ~Menu() {
        // Other level tests arrive in a blank menu.
        engine::SceneRegistry::add("MainMenu", [](engine::World&) {});
        SaveStore::resetInMemory();
    }
    void click(const char* name) {
        engine::GameObject* o = world.find(name);
        ASSERT_NE(o, nullptr) << name << " is not shown";
        // Where it is drawn, as a player presses it.
        engine::ScreenRect r = o->getComponent<engine::Button>()->rect();
        ASSERT_EQ(world.hitTest({r.x + r.w / 2, r.y + r.h / 2}), o) << name << " is covered";
        o->getComponent<engine::Button>()->press();
        frames(1);
    }
    bool shown(const char* name) const { return world.find(name) != nullptr; }
    bool open(const char* frame) const {
        return world.findIncludingHidden(frame)->getComponent<engine::Animator>()->getBool(
            "IsOpen");
    }
};

TEST(MissionMenu, MissionsPanelOpensChallengeOneAndTheTabsToggle) {
    Menu m;
    EXPECT_FALSE(m.shown("ChallengePanel"));
    m.click("EliteMissionPan");
    m.frames(1);
    EXPECT_TRUE(m.shown("ChallengePanel"));
    EXPECT_FALSE(m.shown("ChallengePanel1"));
    EXPECT_TRUE(m.open("Challenge"));

    m.click("ChallengePan1");  // panel 2 opens on its first press, with its Play
    EXPECT_TRUE(m.shown("ChallengePanel1"));
    EXPECT_FALSE(m.shown("ChallengePanel"));
    EXPECT_TRUE(m.open("Challenge1"));
    EXPECT_TRUE(m.shown("PlayeButton"));
    m.click("ChallengePan1");  // and closes on the next
    EXPECT_FALSE(m.open("Challenge1"));
    EXPECT_FALSE(m.shown("PlayeButton"));
    m.click("ChallengePan");
    EXPECT_TRUE(m.shown("ChallengePanel"));
    EXPECT_TRUE(m.open("Challenge"));
    EXPECT_TRUE(m.shown("PlayeButton"));  // Play comes back with an open challenge
}

TEST(MissionMenu, ChallengePlayButtonLeadsToTheLevels) {
    Menu m;
    m.click("EliteMissionPan");
    m.click("PlayeButton");
    m.frames(40);
    EXPECT_EQ(m.world.sceneName(), "LevelSelection");
}

// A challenge names an objective the levels themselves judge, so it never promises a reward or a
// record that nothing keeps: each panel's goal speaks of a mission kind some shipped level plays.
TEST(MissionMenu, EachChallengeIsAnObjectiveTheLevelsPlay) {
    struct Case {
        const char* goal;
        const char* word;                     // how the panel names the objective
        std::vector<std::string_view> kinds;  // the missions that play it
    };
    Menu m;
    for (const Case& c : {Case{"ChallengePanel/challengeGoal", "clock", {"Mission2", "Mission4"}},
                          Case{"ChallengePanel1/challengeGoal", "bomb", {"Mission5"}}}) {
        const std::string& text =
            m.world.findIncludingHidden(c.goal)->getComponent<engine::Text>()->text;
        EXPECT_NE(text.find(c.word), std::string::npos) << c.goal << ": " << text;
        int played = 0;
        for (const LevelPlan& level : shippedLevels()->levels)
            for (std::string_view kind : c.kinds) played += level.mission == kind;
        EXPECT_GT(played, 0) << c.goal;
    }
}

}  // namespace
