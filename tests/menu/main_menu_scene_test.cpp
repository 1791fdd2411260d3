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

// Loads the registered scene instead of building the menu by hand, so the object names, the wiring
// and the buttons of the real scene are tested together.
class MainMenuScene : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        SaveStore::resetInMemory();
        // Rental end times are checked as calendar dates, which would otherwise shift with the
        // time zone of the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        // The carousel positions are static and outlive the world; without the reset a test would
        // start where an earlier one in the same process stopped.
        MainMenuUI::numbers = 1;
        MainMenuUI::numbers1 = 1;
        registerMainMenuScene();
        // Needed too, because the Play button of a mode leads to that scene.
        registerLevelSelectionScene();
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    // Called a second time in a test, it plays the return from a level: the scene is new, while
    // saves, settings and static positions carry over. A failed ASSERT leaves only this helper,
    // not the test that called it.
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
        // The click is only queued here; the frame that follows delivers it, so its effects can be
        // checked as soon as click() returns.
        world.queuePointer({engine::QueuedPointerEvent::Kind::Click, o->handle(), {0, 0}});
        frames();
    }
    // find() passes over hidden objects, so being found is the same as being shown. A path such as
    // "GunPanel/DeductCoin1000" picks among objects of the same name under different parents.
    bool shown(const char* path) { return world.find(path) != nullptr; }
    // Also reads texts on closed panels, such as a counter while another page is open. The name
    // must exist and carry a Text, as neither is checked.
    std::string text(const char* name) {
        return world.findIncludingHidden(name)->getComponent<engine::Text>()->text;
    }

    // The clock starts at kNow, which makes the chest countdown and the rental dates predictable.
    engine::World world{engine::Services::forTests(kNow)};
    engine::LogCapture log;
};

TEST_F(MainMenuScene, EveryFieldOfTheMenuIsAnObjectNamedAfterIt) {
    load();
    MainMenuUI& menu = *MainMenuUI::instance;
    for (const auto* list : {&menu_test::kShownAtStart, &menu_test::kHiddenAtStart})
        for (const auto& [name, field] : *list) {
            // Must stop the test when the handle is empty, since the next line reads through it.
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

TEST_F(MainMenuScene, PageButtonsAreOfferedOnlyWithTheirPagesAndRemoveAdsNever) {
    const char* const buttons[] = {"btn_More_Fun", "btn_rate_Now", "btn_Policy"};
    load();  // no page is set in a fresh copy of the game
    for (const char* b : buttons) EXPECT_FALSE(shown(b)) << b;
    EXPECT_FALSE(shown("btn_RemoveAds"));

    // The buttons are set up when the scene loads, so the pages are filled in first and the scene
    // is loaded again.
    engine::Settings& settings = world.services().settings;
    settings.maker_page = "https://example.org/maker";
    settings.rating_page = "https://example.org/rate";
    settings.privacy_page = "https://example.org/privacy";
    load();
    for (const char* b : buttons) click(b);
    // The test browser only notes the addresses. They come in the order of the clicks, so each
    // button is tied to its own page.
    EXPECT_EQ(dynamic_cast<engine::RecordingBrowser&>(*world.services().browser).opened,
              (std::vector<std::string>{"https://example.org/maker", "https://example.org/rate",
                                        "https://example.org/privacy"}));
    EXPECT_FALSE(shown("btn_RemoveAds"));
}

TEST_F(MainMenuScene, ConsentChestRentalAndShopThroughClicks) {
    load();
    // Nothing is saved yet, so the consent panel comes first and the 3D objects stay out of sight
    // until it is accepted.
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
    // 125 frames are a little over two seconds, after which the chest page gives way to the main
    // panel by itself.
    frames(125);
    EXPECT_TRUE(shown("MainmenuPanel"));
    // The chest waits a day now.
    click("DailyBonusPan");
    EXPECT_FALSE(world.find("ChestButton")->getComponent<engine::Button>()->interactable);
    // The countdown of a day has already lost the two seconds or so spent waiting above.
    EXPECT_EQ(text("ChestTimer"), "23h 59m 58s");
    click("DaiyBonusPanel/ShopBacktoMainMenuPan1");

    click("InventoryPan");
    EXPECT_FALSE(shown("UpperPannel"));
    EXPECT_EQ(text("PistolEndTime"), "Validity Time\xEF\xBC\x9A 1 Day");
    click("GunPanel/DeductCoin1000");
    // The 1000 coins from the chest pay exactly for the pistol.
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 0);
    EXPECT_TRUE(shown("PistolUnLocked"));
    EXPECT_TRUE(shown("PistolBuybt"));
    EXPECT_FALSE(shown("PistolLocked"));
    // Compares only the start of the text, up to the hour: the clock has moved on since kNow, so
    // minutes and seconds are left out.
    EXPECT_EQ(text("PistolEndTime").rfind("Validity Period : 2023-11-15 22:", 0), 0u)
        << text("PistolEndTime");
    click("InventoryBacktoMainMenuPan1");

    SaveStore::setInt(keys::kScore, 6000);
    click("ShopPan");
    click("GrenadePan");
    click("GrenadePanel/DeductCoin5000");
    frames();
    // 6000 - 5000 = 1000 coins, and the pack adds 3 grenades to the one from the chest.
    EXPECT_EQ(text("TotalCoins"), "1000");
    EXPECT_EQ(text("TotalGrenades"), "4");
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), 1);  // the health tab was never open

    click("GrenadePanel/WatchAddforGrendae");
    // No ad can be shown here, so the notice opens instead; the request is saved all the same.
    EXPECT_TRUE(shown("ADSNotAvailable"));
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddGrenade), 1);
    click("Backbt");
    EXPECT_FALSE(shown("ADSNotAvailable"));
}

TEST_F(MainMenuScene, BackFromALevelOpensItsModeAndPlayLeadsToLevelSelection) {
    SaveStore::setInt(keys::kAccept, 1);
    // This saved mark makes the menu open on the missions instead of the main panel.
    SaveStore::setInt(keys::kEliteMissionPanel, 1);
    load();
    EXPECT_TRUE(shown("EliteMissionPanel"));
    EXPECT_TRUE(shown("BackBTForMainMenu"));
    EXPECT_FALSE(shown("MainmenuPanel"));
    click("RoyaleBattlePan");
    EXPECT_TRUE(shown("RoyaleBattlePanel"));
    // This back button goes with the elite page; the royale page is left through a button of its
    // own.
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
    // Two presses took the weapons from 1 to 3 before the reload.
    EXPECT_EQ(MainMenuUI::numbers, 3);
    EXPECT_EQ(MainMenuUI::numbers1, 2);
    EXPECT_TRUE(shown("MainMenuCharacter2"));  // the chosen soldier is kept
    EXPECT_FALSE(shown("MainMenuCharacter1"));
    EXPECT_TRUE(shown("PlayButton"));
    EXPECT_TRUE(shown("Music"));
    click("InventoryPan");
    // The new layout starts at the first weapon although the position is still 3, so the next
    // press jumps to the fourth, the M416.
    EXPECT_TRUE(shown("Ak47Gun"));
    click("ForwarePlaneCheck");
    EXPECT_TRUE(shown("M416Gun"));
}

// Every screen of the menu, as a player opens it: no text, field or button runs into another
// widget, every button in front takes presses, and everything stays on the screen. Pictures may lie
// on pictures (a weapon on its pad), words may lie on a card, and a backdrop the size of the
// screen covers whatever was drawn before it.
TEST_F(MainMenuScene, NoWidgetOfAnyMenuScreenRunsIntoAnother) {
    // Consent is given beforehand, or its panel would lie over the menu.
    SaveStore::setInt(keys::kAccept, 1);
    load();
    // Words laid wholly on a card picture drawn before them belong to the card.
    auto onCard = [](const engine::Widget* card, const engine::ScreenRect& r) {
        const auto* image = dynamic_cast<const engine::Image*>(card);
        const engine::ScreenRect c = card->rect();
        // Edges may touch: a text exactly as large as its card still counts as lying on it. Images
        // without a picture do not count as cards.
        return image && !image->picture.empty() && r.x >= c.x && r.y >= c.y &&
               r.x + r.w <= c.x + c.w && r.y + r.h <= c.y + c.h;
    };
    // Goes through the objects in world order and takes that as the drawing order: what comes
    // later lies on top.
    auto check = [&](const std::string& screen) {
        std::vector<std::pair<engine::GameObject*, engine::Widget*>> widgets;
        for (engine::GameObject* o : world.objects()) {
            if (!o->activeInHierarchy()) continue;
            auto* w = o->getComponent<engine::Widget>();
            const bool backdrop =
                w && w->rect().w >= engine::kScreenWidth && w->rect().h >= engine::kScreenHeight;
            if (backdrop)
                widgets.clear();  // what lies under it is covered
            else if (w)
                widgets.push_back({o, w});
        }
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const engine::ScreenRect a = widgets[i].second->rect();
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= engine::kScreenWidth &&
                        a.y + a.h <= engine::kScreenHeight)
                << screen << ": \"" << widgets[i].first->name << "\" leaves the screen";
            if (auto* button = dynamic_cast<engine::Button*>(widgets[i].second);
                button && button->enabled()) {
                // Presses the middle of the button: if anything else answers there, the button is
                // covered.
                EXPECT_EQ(world.hitTest({a.x + a.w / 2, a.y + a.h / 2}), widgets[i].first)
                    << screen << ": \"" << widgets[i].first->name << "\" takes no presses";
            }
            for (std::size_t j = i + 1; j < widgets.size(); ++j) {
                const bool pictures = dynamic_cast<engine::Image*>(widgets[i].second) &&
                                      dynamic_cast<engine::Image*>(widgets[j].second);
                if (pictures || !a.overlaps(widgets[j].second->rect())) continue;
                // Only the earlier widget of a pair can be the card; words drawn before a picture
                // that covers them are still reported.
                if (onCard(widgets[i].second, widgets[j].second->rect())) continue;
                ADD_FAILURE() << screen << ": \"" << widgets[i].first->name << "\" runs into \""
                              << widgets[j].first->name << "\"";
            }
        }
    };
    // The order matters, as each entry starts where the one before it ended. "coin packs" has no
    // way back and leaves the shop open for the next four, until "no ad for grenades" returns to
    // the main panel. An entry put in between has to keep that chain whole.
    const std::vector<std::pair<std::string, std::vector<const char*>>> screens = {
        {"main menu", {}},
        {"coin packs", {"ShopPan"}},
        {"no ad for coins", {"CoinPanel/WatchAddforCoin", "Backbt"}},
        {"health packs", {"HealthPan"}},
        {"grenade packs", {"GrenadePan"}},
        {"no ad for grenades",
         {"GrenadePanel/WatchAddforGrendae", "Backbt", "ShopBacktoMainMenuPan1"}},
        {"armory", {"InventoryPan"}},
        {"armory after a rental", {"GunPanel/DeductCoin1000", "InventoryBacktoMainMenuPan1"}},
        {"team", {"SelectTeamPan", "SelectTeamPanel/ShopBacktoMainMenuPan1"}},
        {"daily chest", {"DailyBonusPan", "DaiyBonusPanel/ShopBacktoMainMenuPan1"}},
        {"missions", {"EliteMissionPan"}},
        {"royale battle", {"RoyaleBattlePan"}},
        {"combat field", {"CombatFieldPan", "BackBTForMainMenu"}},
        {"settings", {"SettingButton"}},
        {"control layout", {"CustomizationOn", "CustomizationSave"}},
        {"password popup", {"PasswordOn", "panelPassword/Back", "SetingBack"}},
        {"info", {"iInfoButton", "iInfoPanOff"}},
    };
    // Just enough for the pistol, which the "armory after a rental" entry buys.
    SaveStore::setInt(keys::kScore, 1000);
    for (const auto& [screen, steps] : screens) {
        // The first step opens the screen; the check runs before the rest lead back.
        for (std::size_t k = 0; k < steps.size(); ++k) {
            click(steps[k]);
            if (k == 0) check(screen);
        }
        if (steps.empty()) check(screen);
    }
}

// Closing the settings while the password popup is open takes the popup away with them.
TEST_F(MainMenuScene, ClosingTheSettingsClosesThePasswordPopup) {
    SaveStore::setInt(keys::kAccept, 1);
    load();
    click("SettingButton");
    click("PasswordOn");
    EXPECT_TRUE(shown("oldPassword"));
    click("SetingBack");
    EXPECT_TRUE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("oldPassword"));
    EXPECT_FALSE(shown("Change"));
    // Opens the settings once more, to see that the popup was really closed and not merely hidden
    // along with its parent.
    click("SettingButton");
    EXPECT_TRUE(shown("settingTab"));
    EXPECT_FALSE(shown("oldPassword"));
}

}  // namespace

namespace {

// Escape takes away what lies on top, one layer a press, down to the main panel.
TEST_F(MainMenuScene, EscapeClosesTheTopPanelOneLayerAPress) {
    SaveStore::setInt(keys::kAccept, 1);
    load();
    auto escape = [&] {
        world.input().pressKey("escape");
        frames(2);
    };
    // Builds three layers, the shop, the settings over it and the popup over those, which the
    // three presses below take away in reverse order.
    click("ShopPan");
    click("SettingButton");
    click("PasswordOn");
    ASSERT_TRUE(shown("oldPassword"));
    escape();
    EXPECT_FALSE(shown("oldPassword"));
    EXPECT_TRUE(shown("settingTab"));
    escape();
    EXPECT_FALSE(shown("settingPanel"));
    EXPECT_TRUE(shown("ShopPanel"));
    escape();
    EXPECT_FALSE(shown("ShopPanel"));
    EXPECT_TRUE(shown("MainmenuPanel"));
    escape();  // nothing left to close
    EXPECT_TRUE(shown("MainmenuPanel"));

    click("EliteMissionPan");
    // The modes are tabs of one panel, not layers: after the info panel is closed, a single press
    // leaves the missions altogether and does not step back to the elite page.
    click("RoyaleBattlePan");
    click("iInfoButton");
    escape();
    EXPECT_FALSE(shown("iInfoPanel"));
    EXPECT_TRUE(shown("RoyaleBattlePanel"));
    escape();
    EXPECT_FALSE(shown("MissionsPanel"));
    EXPECT_TRUE(shown("MainmenuPanel"));

    click("ShopPan");
    // Opened directly, without a purchase. It counts as a layer of its own, so Escape leaves the
    // shop under it open.
    DeductionMoney::instance->showPayLink("https://pay.example/p/1");
    escape();
    EXPECT_FALSE(shown("PayLinkPanel"));
    EXPECT_TRUE(shown("ShopPanel"));
}

// A price the coins do not cover says so and leads to the coin packs.
TEST_F(MainMenuScene, APurchaseTheCoinsDoNotCoverOpensTheCoinPacks) {
    SaveStore::setInt(keys::kAccept, 1);
    SaveStore::setInt(keys::kScore, 300);
    load();
    click("InventoryPan");
    // The price is 1000 and only 300 are there: the armory closes, the coin packs open and the
    // balance stays untouched.
    click("GunPanel/DeductCoin1000");
    frames();
    EXPECT_FALSE(shown("InventoryPanel"));
    EXPECT_TRUE(shown("ShopPanel/CoinPanel"));
    EXPECT_EQ(text("msgTxt"), "Not enough coins: this costs 1000, you have 300");
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 300);
}

// The shown tab of the shop and of the missions is marked: each tab page carries the mark under
// its own tab button.
TEST_F(MainMenuScene, TheShownTabIsMarked) {
    SaveStore::setInt(keys::kAccept, 1);
    load();
    const std::pair<const char*, const char*> tabs[] = {
        {"CoinPan", "ShopPanel/CoinPanel/tabMarker"},
        {"HealthPan", "ShopPanel/HealthPanel/tabMarker"},
        {"GrenadePan", "ShopPanel/GrenadePanel/tabMarker"},
    };
    click("ShopPan");
    for (auto [tab, marker] : tabs) {
        SCOPED_TRACE(tab);
        click(tab);
        // The path names the page, so a mark left showing on another page is not mistaken for this
        // one.
        engine::GameObject* mark = world.find(marker);
        ASSERT_NE(mark, nullptr) << "no mark shown";
        const engine::ScreenRect under = mark->getComponent<engine::Widget>()->rect();
        const engine::ScreenRect button =
            world.find(std::string("ShopPanel/") + tab)->getComponent<engine::Widget>()->rect();
        EXPECT_NEAR(under.x + under.w / 2, button.x + button.w / 2, 1);
        // The mark may reach past the button's y by less than one unit: with the button at y 600,
        // it has to end before 601.
        EXPECT_LT(under.y + under.h, button.y + 1);
        int marks = 0;
        for (engine::GameObject* o : world.objects())
            marks += o->name == "tabMarker" && o->activeInHierarchy();
        // A second mark would mean that the page of another tab is still open.
        EXPECT_EQ(marks, 1);
    }
    // Back to the main panel, where the button for the first mode is.
    click("ShopBacktoMainMenuPan1");
    auto centreX = [](const engine::GameObject* o) {
        const engine::ScreenRect r = o->getComponent<engine::Widget>()->rect();
        return r.x + r.w / 2;
    };
    for (const char* mode : {"EliteMissionPan", "RoyaleBattlePan", "CombatFieldPan"}) {
        SCOPED_TRACE(mode);
        click(mode);
        int marks = 0;
        for (engine::GameObject* o : world.objects())
            if (o->name == "tabMarker" && o->activeInHierarchy()) {
                ++marks;
                // The mode buttons are repeated on the pages, so the mark is compared with the one
                // under its own parent, which must carry a button of that name.
                const std::string tab = o->parent()->name + "/" + mode;
                EXPECT_NEAR(centreX(o), centreX(world.find(tab)), 1);
            }
        EXPECT_EQ(marks, 1);
    }
}

}  // namespace

namespace {

// Coins, grenades and health packs stay in sight on every panel of the menu.
TEST_F(MainMenuScene, TheWalletCountersShowOnEveryPanel) {
    SaveStore::setInt(keys::kAccept, 1);
    // Three different values, so that each text found can belong to one counter only.
    SaveStore::setInt(keys::kScore, 1234);
    SaveStore::setInt(keys::kGrenade, 56);
    SaveStore::setInt(keys::kGiveHealth, 78);
    load();
    const std::vector<std::vector<const char*>> panels = {
        {},
        {"ShopPan", "HealthPan", "ShopBacktoMainMenuPan1"},
        {"InventoryPan", "InventoryBacktoMainMenuPan1"},
        {"SelectTeamPan", "SelectTeamPanel/ShopBacktoMainMenuPan1"},
        {"DailyBonusPan", "DaiyBonusPanel/ShopBacktoMainMenuPan1"},
        {"EliteMissionPan", "BackBTForMainMenu"},
    };
    // The first step opens the panel to be checked; the steps after it only lead back to the main
    // panel for the next entry.
    for (const auto& steps : panels) {
        SCOPED_TRACE(steps.empty() ? "main panel" : steps[0]);
        if (!steps.empty()) click(steps[0]);
        frames();
        for (const char* value : {"1234", "56", "78"}) {
            int seen = 0;
            for (engine::GameObject* o : world.objects())
                if (auto* t = o->getComponent<engine::Text>(); t && o->activeInHierarchy())
                    seen += t->text == value;
            // Exactly one: 0 means that the panel hides the counter, 2 that it shows a copy of its
            // own beside the shared one.
            EXPECT_EQ(seen, 1) << value;
        }
        for (std::size_t k = 1; k < steps.size(); ++k) click(steps[k]);
    }
}

}  // namespace
