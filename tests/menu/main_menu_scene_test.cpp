// The "MainMenu" scene as the game loads it, played through clicks in a headless world.
#include "scenes/main_menu_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "core/save_keys.h"
#include "menu/menu_fixture.h"
#include "scenes/level_selection_scene.h"

namespace {

namespace keys = save_keys;
using menu_test::kNow;

class MainMenuScene : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        SaveStore::resetInMemory();
        setenv("TZ", "UTC", 1);
        tzset();
        MainMenuUI::numbers = 1;
        MainMenuUI::numbers1 = 1;
        registerMainMenuScene();
        registerLevelSelectionScene();
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    void load() {
        world.loadScene("MainMenu");
        frames(2);
        ASSERT_EQ(world.sceneName(), "MainMenu");
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60);
    }
    // A click on a shown button, as the runner's "click" gives it.
    void click(const char* path) {
        engine::GameObject* o = world.find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        ASSERT_NE(o->getComponent<engine::Button>(), nullptr) << path;
        world.queuePointer({engine::QueuedPointerEvent::Kind::Click, o->handle(), {0, 0}});
        frames();
    }
    bool shown(const char* path) { return world.find(path) != nullptr; }
    std::string text(const char* name) {
        return world.findIncludingHidden(name)->getComponent<engine::Text>()->text;
    }

    engine::World world{engine::Services::forTests(kNow)};
    engine::LogCapture log;
};

TEST_F(MainMenuScene, EveryFieldOfTheMenuIsAnObjectNamedAfterIt) {
    load();
    MainMenuUI& menu = *MainMenuUI::instance;
    for (const auto* list : {&menu_test::kShownAtStart, &menu_test::kHiddenAtStart})
        for (const auto& [name, field] : *list) {
            ASSERT_TRUE(menu.*field) << name;
            EXPECT_EQ((menu.*field)->name, name);
        }
    for (const auto& [name, field] : menu_test::kTexts) {
        ASSERT_TRUE(menu.*field) << name;
        EXPECT_EQ((menu.*field)->gameObject().name, name);
    }
    ASSERT_TRUE(menu.panelPassword);
    EXPECT_FALSE(log.containsError(""));
}

TEST_F(MainMenuScene, ConsentChestRentalAndShopThroughClicks) {
    load();
    EXPECT_TRUE(shown("PrivacyPolicyPan"));
    EXPECT_FALSE(shown("Watch3DoBjectsCamera"));
    click("btn_Accept");
    EXPECT_FALSE(shown("PrivacyPolicyPan"));
    EXPECT_TRUE(shown("Watch3DoBjectsCamera"));

    click("DailyBonusPan");
    EXPECT_EQ(text("ChestTimer"), "Ready!");
    click("ChestButton");
    EXPECT_EQ(text("TotalCoins"), "1000");
    EXPECT_EQ(text("TotalGrenades"), "1");
    EXPECT_EQ(text("TotalHealth"), "1");
    frames(125);
    EXPECT_TRUE(shown("MainmenuPanel"));
    // The chest waits a day now.
    click("DailyBonusPan");
    EXPECT_FALSE(world.find("ChestButton")->getComponent<engine::Button>()->interactable);
    EXPECT_EQ(text("ChestTimer"), "23h 59m 58s");
    click("DaiyBonusPanel/ShopBacktoMainMenuPan1");

    click("InventoryPan");
    EXPECT_FALSE(shown("UpperPannel"));
    EXPECT_EQ(text("PistolEndTime"), "Validity Time\xEF\xBC\x9A 1 Day");
    click("GunPanel/DeductCoin1000");
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 0);
    EXPECT_TRUE(shown("PistolUnLocked"));
    EXPECT_TRUE(shown("PistolBuybt"));
    EXPECT_FALSE(shown("PistolLocked"));
    EXPECT_EQ(text("PistolEndTime").rfind("Validity Period : 2023-11-15 22:", 0), 0u)
        << text("PistolEndTime");
    click("InventoryBacktoMainMenuPan1");

    SaveStore::setInt(keys::kScore, 6000);
    click("ShopPan");
    click("GrenadePan");
    click("GrenadePanel/DeductCoin5000");
    frames();
    EXPECT_EQ(text("TotalCoins"), "1000");
    EXPECT_EQ(text("TotalGrenades"), "4");
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), 1);  // the health tab was never open

    click("GrenadePanel/WatchAddforGrendae");
    EXPECT_TRUE(shown("ADSNotAvailable"));
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddGrenade), 1);
    click("Backbt");
    EXPECT_FALSE(shown("ADSNotAvailable"));
}

TEST_F(MainMenuScene, BackFromALevelOpensItsModeAndPlayLeadsToLevelSelection) {
    SaveStore::setInt(keys::kAccept, 1);
    SaveStore::setInt(keys::kEliteMissionPanel, 1);
    load();
    EXPECT_TRUE(shown("EliteMissionPanel"));
    EXPECT_TRUE(shown("BackBTForMainMenu"));
    EXPECT_FALSE(shown("MainmenuPanel"));
    click("RoyaleBattlePan");
    EXPECT_TRUE(shown("RoyaleBattlePanel"));
    EXPECT_FALSE(shown("BackBTForMainMenu"));
    click("RoyaleBattlePanel/ShopBacktoMainMenuPan1");
    EXPECT_TRUE(shown("MainmenuPanel"));
    click("EliteMissionPan");
    click("EliteMissionPanel/btn_Play");
    EXPECT_EQ(world.sceneName(), "LevelSelection");
}

TEST_F(MainMenuScene, SettingsPasswordAndCarouselsAcrossAReload) {
    SaveStore::setInt(keys::kAccept, 1);
    load();
    click("SettingButton");
    EXPECT_TRUE(shown("settingTab"));
    click("PasswordOn");
    EXPECT_TRUE(shown("panelPassword"));
    click("panelPassword/Back");
    EXPECT_TRUE(shown("settingTab"));
    click("SoundOff");
    EXPECT_FALSE(shown("Music"));
    click("SetingBack");
    EXPECT_TRUE(shown("MainmenuPanel"));

    click("InventoryPan");
    click("ForwarePlaneCheck");
    click("ForwarePlaneCheck");
    EXPECT_TRUE(shown("PistolGun"));
    click("InventoryBacktoMainMenuPan1");
    click("SelectTeamPan");
    EXPECT_FALSE(shown("SettingButton"));
    click("ForwareCharacterCheck");
    click("CharacterSelect");
    EXPECT_TRUE(shown("MainMenuCharacter2"));

    load();  // back from a level
    EXPECT_EQ(MainMenuUI::numbers, 3);
    EXPECT_EQ(MainMenuUI::numbers1, 2);
    EXPECT_TRUE(shown("MainMenuCharacter1"));
    EXPECT_TRUE(shown("Music"));
    click("InventoryPan");
    EXPECT_TRUE(shown("Ak47Gun"));
    click("ForwarePlaneCheck");
    EXPECT_TRUE(shown("M416Gun"));
}

}  // namespace
