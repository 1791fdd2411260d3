// The main menu in a window, pressed as a player presses it: what covers the screen takes the
// presses meant for it, and a closed panel leaves nothing of itself on the main panel.
#include <gtest/gtest.h>

#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "window_fixture.h"

using namespace engine;

namespace {

class MenuWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
    }
    void openMenu(bool consented) {
        if (consented) SaveStore::setInt(save_keys::kAccept, 1);
        open();
        world.loadScene("MainMenu");
        frames(3);
    }
    bool shown(const std::string& path) { return world.find(path) != nullptr; }
    // A press where the object lies on screen, whatever covers it.
    void pressAt(const std::string& path) {
        GameObject* o = world.findIncludingHidden(path);
        ASSERT_NE(o, nullptr) << path;
        click(at(o->getComponent<Widget>()->rect().center()));
        frames(2);
    }
};

// While the consent panel's shade covers the menu, a press on a menu button stays on the shade.
TEST_F(MenuWindow, TheConsentShadeKeepsPressesFromTheMenu) {
    openMenu(false);
    ASSERT_TRUE(shown("PrivacyPolicyPan"));
    pressAt("MainmenuPanel/ShopPan");
    EXPECT_FALSE(shown("ShopPanel"));
    pressAt("PrivacyPolicyPan/btn_Accept");
    EXPECT_FALSE(shown("PrivacyPolicyPan"));
    pressAt("MainmenuPanel/ShopPan");
    EXPECT_TRUE(shown("ShopPanel"));
}

// The open settings cover the corner buttons: the info button under them cannot be pressed.
TEST_F(MenuWindow, TheSettingsCoverTheCornerButtons) {
    openMenu(true);
    pressAt("SettingButton");
    ASSERT_TRUE(shown("settingPanel"));
    pressAt("iInfoButton");
    EXPECT_FALSE(shown("iInfoPanel"));
    pressAt("settingPanel/SetingBack");
    EXPECT_FALSE(shown("settingPanel"));
    pressAt("iInfoButton");
    EXPECT_TRUE(shown("iInfoPanel"));
}

// Back from every mode of the missions panel: the main panel shows without the challenge tabs,
// and the missions panel opened again starts on challenge one.
TEST_F(MenuWindow, LeavingTheMissionsLeavesNoChallengeTabsBehind) {
    openMenu(true);
    for (const char* mode : {"EliteMissionPan", "RoyaleBattlePan", "CombatFieldPan"}) {
        SCOPED_TRACE(mode);
        pressAt("MainmenuPanel/EliteMissionPan");
        if (std::string(mode) != "EliteMissionPan")
            pressAt("EliteMissionPanel/" + std::string(mode));
        ASSERT_TRUE(shown("MissionsPanel/ChallengePan"));
        EXPECT_TRUE(shown("Challenge/ChallengePanel"));
        pressAt(mode == std::string("RoyaleBattlePan") ? "RoyaleBattlePanel/ShopBacktoMainMenuPan1"
                                                       : "BackBTForMainMenu");
        EXPECT_TRUE(shown("MainmenuPanel"));
        EXPECT_FALSE(shown("MissionsPanel/ChallengePan"));
        EXPECT_FALSE(shown("MissionsPanel/PlayeButton"));
    }
}

}  // namespace
