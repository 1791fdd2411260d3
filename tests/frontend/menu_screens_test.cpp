// The main menu in a window, pressed as a player presses it: what covers the screen takes the
// presses meant for it, and a closed panel leaves nothing of itself on the main panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// On a 16:9 and a 4:3 screen the menu's buttons at the left run under the consent dialog: its
// backdrop hides every part of them it covers, and a press there reaches none of them.
TEST_F(MenuWindow, TheConsentBackdropHidesAndShieldsTheButtonsUnderIt) {
    const char* left[] = {"ShopPan",         "InventoryPan", "SelectTeamPan", "DailyBonusPan",
                          "EliteMissionPan", "btn_More_Fun", "btn_rate_Now",  "btn_RemoveAds"};
    for (auto [width, height] : {std::pair{1280, 720}, {1024, 768}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        window.reset();
        open(width, height);
        world.loadScene("MainMenu");
        frames(3);
        ASSERT_TRUE(shown("PrivacyPolicyPan"));
        const frontend::ScreenMapping map = window->mapping();
        GameObject& backdrop = *world.find("PrivacyPolicyPan/consentBackground");
        const frontend::WindowBox dialog = map.box(*backdrop.getComponent<Widget>());
        const Picture p = picture();
        // The backdrop's own colour, where nothing lies under it but the menu's background.
        const glm::ivec3 plain = p.at({(dialog.min.x + dialog.max.x) / 2, dialog.max.y - 8});
        int covered = 0;
        for (const char* name : left) {
            SCOPED_TRACE(name);
            const GameObject* button = world.find(std::string("MainmenuPanel/") + name);
            if (!button) continue;  // a page button with no page to open is not offered
            const frontend::WindowBox b = map.box(*button->getComponent<Widget>());
            const glm::vec2 lo = glm::max(b.min, dialog.min) + 2.0f;
            const glm::vec2 hi = glm::min(b.max, dialog.max) - 2.0f;
            if (lo.x >= hi.x || lo.y >= hi.y) continue;
            ++covered;
            int through = 0;
            for (float x = lo.x; x <= hi.x; ++x)
                for (float y = lo.y; y <= hi.y; ++y) {
                    const glm::ivec3 d = glm::abs(p.at({x, y}) - plain);
                    through += std::max({d.x, d.y, d.z}) > 1;
                }
            EXPECT_EQ(through, 0) << "pixels of the button show through the backdrop";
            // Nothing opens or closes.
            const auto showing = [&] {
                std::vector<const GameObject*> out;
                for (const GameObject* o : world.objects())
                    if (o->activeInHierarchy()) out.push_back(o);
                return out;
            };
            const std::vector<const GameObject*> before = showing();
            click((lo + hi) / 2.0f);
            frames(2);
            EXPECT_EQ(showing(), before);
        }
        EXPECT_GE(covered, 4);
    }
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
