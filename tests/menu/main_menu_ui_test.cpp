// The main menu's controller in a headless menu: its first frame, its every-frame refresh and
// the handlers of its panels, settings and notices.
#include "menu/main_menu_ui.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "levels/preferences.h"
#include "menu/menu_fixture.h"
#include "platform/services/audio.h"
#include "platform/services/settings.h"
#include "server/data_utils.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

namespace keys = save_keys;
using menu_test::MenuFixture;
using Names = std::vector<const char*>;

// Common ground for the menu tests. Whatever the menu's first frame reads, such as save values,
// preferences or platform flags, has to be written before start(), because by the time that
// returns the first frame has already used it.
class MenuTest : public MenuFixture {
  protected:
    void start() {
        buildMenu();
        frames();
    }
    // Checks go on after a mismatch, and each failure carries the object's name, so one run lists
    // every wrong object.
    void expectShown(const Names& names, bool on) {
        for (const char* n : names) EXPECT_EQ(shown(n), on) << n;
    }
    // Switches the objects through the menu's own fields, without calling a handler, so a test can
    // put the menu into states that no sequence of clicks would reach.
    void setAll(bool on) {
        for (const auto* list : {&menu_test::kShownAtStart, &menu_test::kHiddenAtStart})
            for (const auto& [name, field] : *list) (menu->*field)->setActive(on);
    }
    // The cast is to a reference, so a world with another kind of browser throws std::bad_cast
    // here instead of passing for one that opened nothing. The result refers to the browser's own
    // list, so pages opened later show up in it.
    const std::vector<std::string>& opened() {
        return dynamic_cast<engine::RecordingBrowser&>(*world.services().browser).opened;
    }
};

// Cursor, audio and clock are put into the state of an interrupted level before the menu is built.
// A start raises the RateUs counter by one, so the 2 at the end means that it stood at 1 before.
TEST_F(MenuTest, FirstFrameUndoesWhatALevelLeftAndNamesTheAccount) {
    DataUtils::SaveAccount("alice");
    SaveStore::setInt(keys::kAccept, 1);  // no consent panel in front
    world.platform().cursorLocked = true;
    world.platform().audioPaused = true;
    world.clock().setTimeScale(0);
    buildMenu();
    // Switched off after the build, so only the frames that follow can bring it back.
    object("Watch3DoBjectsCamera").setActive(false);
    frames();
    EXPECT_EQ(MainMenuUI::instance.get(), menu);
    EXPECT_FALSE(world.platform().cursorLocked);
    EXPECT_FALSE(world.platform().audioPaused);
    EXPECT_EQ(world.clock().timeScale(), 1);
    EXPECT_TRUE(shown("Watch3DoBjectsCamera"));
    EXPECT_EQ(text("accountText"), "Binding Account : alice");
    EXPECT_EQ(Preferences::Instance().RateUs(), 2);
}

// The value reached counts, not the one left: 7 becomes 8 and 15 becomes 16, which both log the
// line, while 8 becomes 9 and stays silent.
TEST_F(MenuTest, RateLineOnlyOnTheStartThatReachesAMultipleOfEight) {
    for (int before : {6, 7, 8, 15}) {
        SCOPED_TRACE(before);
        Preferences::Instance().setRateUs(before);
        log.clear();
        // The previous round's objects go before start() builds a new menu. With the log emptied
        // just above, a line found below must come from this round.
        for (engine::GameObject* o : world.objects()) world.destroy(*o);
        start();
        EXPECT_EQ(Preferences::Instance().RateUs(), before + 1);
        EXPECT_EQ(log.contains("in rateus"), (before + 1) % 8 == 0);
    }
}

// The panel is the one for the level after finishedLevel, not for finishedLevel itself.
struct ModeCase {
    const char* name;
    int finishedLevel;
    const char* panel;
};

class ModeAfterNext : public MenuTest, public ::testing::WithParamInterface<ModeCase> {};

// The request travels through the save: progress::nextLevel leaves it there before a menu exists,
// and the menu takes it up when it starts. That is why both calls come before start().
TEST_P(ModeAfterNext, OpensTheMissionsPanelOnTheNextLevelsMode) {
    Preferences::Instance().setLevel(GetParam().finishedLevel);
    progress::nextLevel(30);
    start();
    EXPECT_FALSE(shown("MainmenuPanel"));
    EXPECT_TRUE(shown("MissionsPanel"));
    // Exactly one mode panel may be open, and the save entry under each panel's name must read 0,
    // including the one that was just served.
    for (const char* p : {"EliteMissionPanel", "RoyaleBattlePanel", "CombatFieldPanel"}) {
        EXPECT_EQ(shown(p), std::string(p) == GetParam().panel) << p;
        EXPECT_EQ(SaveStore::getInt(p), 0) << p;
    }
    // The request is used up: going back stays back.
    menu->BacktoMainMenuPan1();
    // Running frames gives a request that was not cleared the chance to open the missions again; a
    // check straight after the handler would miss that.
    frames();
    EXPECT_TRUE(shown("MainmenuPanel"));
}

// The cases sit around the change of mode: finishing 9 still leads to the elite missions,
// finishing 10 already leads to the royale battle.
INSTANTIATE_TEST_SUITE_P(Cases, ModeAfterNext,
                         ::testing::Values(ModeCase{"Level9", 9, "EliteMissionPanel"},
                                           ModeCase{"Level10", 10, "RoyaleBattlePanel"},
                                           ModeCase{"Level15", 15, "RoyaleBattlePanel"},
                                           ModeCase{"Level25", 25, "CombatFieldPanel"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only one panel can win, but both entries must be cleared: one left at 1 would open the missions
// panel again at the next start.
TEST_F(MenuTest, TwoModeRequestsAtOnceLeaveTheLastShownAndClearBoth) {
    SaveStore::setInt(keys::kEliteMissionPanel, 1);
    SaveStore::setInt(keys::kCombatFieldPanel, 1);
    start();
    expectShown({"MissionsPanel", "CombatFieldPanel"}, true);
    expectShown({"MainmenuPanel", "EliteMissionPanel", "RoyaleBattlePanel"}, false);
    EXPECT_EQ(SaveStore::getInt(keys::kEliteMissionPanel), 0);
    EXPECT_EQ(SaveStore::getInt(keys::kCombatFieldPanel), 0);
}

// One handler and its complete effect. An object named in neither list is expected to keep its
// state, so leaving out a change makes the test fail just as a wrong entry does.
struct PanelCase {
    const char* name;
    void (MainMenuUI::*handler)();
    Names shows, hides;
};

// MissionsPanel is not in this list, so the three back handlers that use it are not expected to
// touch that panel.
const Names kBackSeven = {"ShopPanel",        "InventoryPanel",    "SelectTeamPanel",
                          "DaiyBonusPanel",   "EliteMissionPanel", "CombatFieldPanel",
                          "RoyaleBattlePanel"};
// Takes the list by value, so the shared constant passed in stays as it is and only the copy
// grows.
Names with(Names names, std::initializer_list<const char*> more) {
    names.insert(names.end(), more);
    return names;
}
// The sections apart from ShopPanel, which the shop, coin, health and grenade handlers all show.
const Names kSectionsBut = {"MainmenuPanel", "InventoryPanel", "SelectTeamPanel", "DaiyBonusPanel",
                            "MissionsPanel"};
// MissionsPanel is absent because every mode handler shows it; each row adds the panels of the
// other two modes.
const Names kModeHides = {"MainmenuPanel", "ShopPanel", "InventoryPanel", "SelectTeamPanel",
                          "DaiyBonusPanel"};
const Names kNotices = {"ADSNotAvailable", "InternetNotConnected", "ThousandCoinsGets",
                        "OneHealthGets", "OneGrenadeGets"};

// A notice: shows it and the close button, hides the other notices and maybe the camera.
PanelCase notice(const char* name, void (MainMenuUI::*handler)(), const char* shownNotice,
                 bool hidesCamera) {
    PanelCase c{name, handler, {shownNotice, "Backbt"}, {}};
    // Compared as std::string because == on two const char* would compare addresses, not text. For
    // ThousandCoinsGets this leaves the other four notices in hides.
    for (const char* n : kNotices)
        if (std::string(n) != shownNotice) c.hides.push_back(n);
    // Where this is false, as for OneGrenade, the camera counts as unlisted and must stay as it
    // was.
    if (hidesCamera) c.hides.push_back("Watch3DoBjectsCamera");
    return c;
}

class PanelSwitch : public MenuTest, public ::testing::WithParamInterface<PanelCase> {};

// Called once with everything shown and once with everything hidden: the listed objects change,
// every other one keeps its state.
TEST_P(PanelSwitch, ChangesExactlyTheListedObjects) {
    const PanelCase& c = GetParam();
    start();
    // Both starting states are needed: with everything shown, a forgotten show would go unnoticed,
    // and with everything hidden, a forgotten hide would.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "all shown before" : "all hidden before");
        // No frame runs between this and the checks, so what is seen is the handler's work alone
        // and not that of the every-frame refresh.
        setAll(before);
        (menu->*c.handler)();
        std::set<std::string> changed;
        expectShown(c.shows, true);
        expectShown(c.hides, false);
        changed.insert(c.shows.begin(), c.shows.end());
        changed.insert(c.hides.begin(), c.hides.end());
        // Only objects in these two tables are compared; one that is missing from both can change
        // without failing here.
        for (const auto* list : {&menu_test::kShownAtStart, &menu_test::kHiddenAtStart})
            for (const auto& [name, field] : *list) {
                if (!changed.contains(name)) {
                    EXPECT_EQ(shown(name), before) << name;
                }
            }
    }
}

using M = MainMenuUI;
// The name of each row becomes the end of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelSwitch,
    ::testing::Values(
        PanelCase{"Shop", &M::ShopPan, {"ShopPanel"}, kSectionsBut},
        PanelCase{"Coin",
                  &M::CoinPan,
                  {"ShopPanel", "CoinPanel"},
                  with(kSectionsBut, {"HealthPanel", "GrenadePanel"})},
        PanelCase{"Health",
                  &M::HealthPan,
                  {"ShopPanel", "HealthPanel"},
                  with(kSectionsBut, {"CoinPanel", "GrenadePanel"})},
        PanelCase{"Grenade",
                  &M::GrenadePan,
                  {"ShopPanel", "GrenadePanel"},
                  with(kSectionsBut, {"CoinPanel", "HealthPanel"})},
        PanelCase{
            "Inventory",
            &M::InventoryPan,
            {"InventoryPanel"},
            {"MainmenuPanel", "ShopPanel", "SelectTeamPanel", "DaiyBonusPanel", "MissionsPanel"}},
        PanelCase{
            "SelectTeam",
            &M::SelectTeamPan,
            {"SelectTeamPanel"},
            {"MainmenuPanel", "ShopPanel", "InventoryPanel", "DaiyBonusPanel", "MissionsPanel"}},
        PanelCase{
            "DailyBonus",
            &M::DailyBonusPan,
            {"DaiyBonusPanel"},
            {"MainmenuPanel", "ShopPanel", "InventoryPanel", "SelectTeamPanel", "MissionsPanel"}},
        PanelCase{"EliteMission",
                  &M::EliteMissionPan,
                  {"MissionsPanel", "EliteMissionPanel"},
                  with(kModeHides, {"RoyaleBattlePanel", "CombatFieldPanel"})},
        PanelCase{"RoyaleBattle",
                  &M::RoyaleBattlePan,
                  {"MissionsPanel", "RoyaleBattlePanel"},
                  with(kModeHides, {"EliteMissionPanel", "CombatFieldPanel"})},
        PanelCase{"CombatField",
                  &M::CombatFieldPan,
                  {"MissionsPanel", "CombatFieldPanel"},
                  with(kModeHides, {"EliteMissionPanel", "RoyaleBattlePanel"})},
        PanelCase{"ShopBack", &M::ShopBacktoMainMenuPan1, {"MainmenuPanel"}, kBackSeven},
        PanelCase{"InventoryBack", &M::InventoryBacktoMainMenuPan1, {"MainmenuPanel"}, kBackSeven},
        PanelCase{"Back", &M::BacktoMainMenuPan1, {"MainmenuPanel"}, kBackSeven},
        PanelCase{"InfoOn", &M::iInfoPanOn, {"iInfoPanel"}, {"Watch3DoBjectsCamera"}},
        PanelCase{"InfoOff", &M::iInfoPanOff, {"Watch3DoBjectsCamera"}, {"iInfoPanel"}},
        PanelCase{"SoundOn", &M::SoundOn, {"Music"}, {}},
        PanelCase{"SoundOff", &M::SoundOff, {}, {"Music"}},
        PanelCase{"CustomizationOn", &M::CustomizationOn, {"customizationPanel"}, {"settingPanel"}},
        notice("AdNotAvailable", &M::adnotavailable, "ADSNotAvailable", true),
        notice("ThousandCoins", &M::Thousndcoin, "ThousandCoinsGets", true),
        notice("OneHealth", &M::OneHEALTH, "OneHealthGets", true),
        notice("OneGrenade", &M::OneGrenade, "OneGrenadeGets", false),
        notice("InternetNotAvailable", &M::InternetnotAVAIL, "InternetNotConnected", true),
        PanelCase{"NoticeClosed",
                  &M::backOffromPanel,
                  {"Watch3DoBjectsCamera"},
                  with(kNotices, {"Backbt"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Two seconds are 120 frames here. The first return is asked for at frame 0 and the second at
// frame 60, so they fall due around frames 120 and 180; the second request neither replaces nor
// postpones the first.
TEST_F(MenuTest, DelayedReturnsWaitTwoSecondsEachOnTheirOwn) {
    start();
    menu->DailyBonusPan();
    menu->BacktoMainMenuPan();
    frames(60);
    menu->BacktoMainMenuPan();
    // This makes 119 frames since the first request, just short of its end; the two frames after
    // the check carry it past.
    frames(59);
    EXPECT_FALSE(shown("MainmenuPanel"));
    frames(2);
    EXPECT_TRUE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("DaiyBonusPanel"));
    EXPECT_TRUE(shown("PlayButton"));
    // The shop opens at about frame 121. Sixty frames later the second return comes due and closes
    // it, although it was asked for before the shop was opened.
    menu->ShopPan();
    frames(60);
    EXPECT_TRUE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("ShopPanel"));
}

struct ButtonsCase {
    const char* name;
    void (MainMenuUI::*open)();
    // The first two are the expected states of iInfoButton and BackBTForMainMenu. With back1Kept
    // false, BackBTForMainMenu1 must end up hidden; with true it must stay as it was found.
    bool info, back, back1Kept;
};

class BackAndInfoButtons : public MenuTest, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(BackAndInfoButtons, FollowThePanelShown) {
    const ButtonsCase& c = GetParam();
    start();
    for (bool back1Before : {true, false}) {
        SCOPED_TRACE(back1Before);
        (menu->*c.open)();
        // Set after the handler has run, so that only the refresh in the following frames can
        // alter it.
        object("BackBTForMainMenu1").setActive(back1Before);
        frames();
        EXPECT_EQ(shown("iInfoButton"), c.info);
        EXPECT_EQ(shown("BackBTForMainMenu"), c.back);
        EXPECT_EQ(shown("BackBTForMainMenu1"), c.back1Kept && back1Before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackAndInfoButtons,
    ::testing::Values(ButtonsCase{"MainPanel", &M::BacktoMainMenuPan1, true, false, false},
                      ButtonsCase{"EliteMission", &M::EliteMissionPan, false, true, false},
                      ButtonsCase{"CombatField", &M::CombatFieldPan, false, true, false},
                      ButtonsCase{"RoyaleBattle", &M::RoyaleBattlePan, true, false, true},
                      ButtonsCase{"Shop", &M::ShopPan, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The frames after each handler are needed because these three objects follow in the refresh. The
// last checks also prove that what the inventory changed is reversed once another panel replaces
// it.
TEST_F(MenuTest, UpperPanelTrackPadAndSettingButtonFollowTheirPanels) {
    start();
    expectShown({"UpperPannel", "SettingButton"}, true);
    EXPECT_FALSE(shown("GunTrackPad"));
    menu->InventoryPan();
    frames();
    EXPECT_FALSE(shown("UpperPannel"));
    EXPECT_TRUE(shown("GunTrackPad"));
    menu->SelectTeamPan();
    frames();
    EXPECT_FALSE(shown("SettingButton"));
    EXPECT_TRUE(shown("UpperPannel"));
    EXPECT_FALSE(shown("GunTrackPad"));
}

TEST_F(MenuTest, SettingsReturnToTheMainPanelOnlyWhenOpenedFromIt) {
    start();
    // Opened first so that SettingOn has a password page to close.
    menu->PasswordOn();
    EXPECT_TRUE(shown("panelPassword"));
    menu->SettingOn();
    expectShown({"settingPanel", "settingTab"}, true);
    expectShown({"MainmenuPanel", "panelPassword"}, false);
    menu->SetingBack();
    EXPECT_TRUE(shown("MainmenuPanel"));
    expectShown({"settingPanel", "customizationPanel"}, false);

    // From the shop the main panel stays hidden, also after an earlier visit from it.
    menu->ShopPan();
    menu->SettingOn();
    menu->SetingBack();
    EXPECT_FALSE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("settingPanel"));
}

TEST_F(MenuTest, PasswordAndCustomizationPagesOfTheSettings) {
    start();
    menu->SettingOn();
    menu->PasswordOn();
    EXPECT_FALSE(shown("settingTab"));
    EXPECT_TRUE(shown("panelPassword"));
    menu->PasswordOff();
    EXPECT_TRUE(shown("settingTab"));
    EXPECT_FALSE(shown("panelPassword"));

    // Opens both pages, so that a single save has to close the two of them and bring back
    // settingPanel, which CustomizationOn hid.
    menu->CustomizationOn();
    menu->PasswordOn();
    menu->CustomizationSave();
    expectShown({"settingPanel", "settingTab"}, true);
    expectShown({"customizationPanel", "panelPassword"}, false);
}

// The coins are taken from the wallet directly, with no menu handler involved, so the new texts
// can only come from the refresh. The grenade page is open at that moment; the health count keeps
// its saved 2.
TEST_F(MenuTest, CountersShowAPurchaseByTheNextFrame) {
    SaveStore::setInt(keys::kScore, 5000);
    SaveStore::setInt(keys::kGiveHealth, 2);
    start();
    EXPECT_EQ(text("TotalCoins"), "5000");
    menu->GrenadePan();
    frames();
    wallet->DeductCoin(5000);
    frames();
    EXPECT_EQ(text("TotalCoins"), "0");
    EXPECT_EQ(text("TotalGrenades"), "3");
    EXPECT_EQ(text("TotalHealth"), "2");
}

TEST_F(MenuTest, SceneAndApplicationButtons) {
    engine::Settings& settings = engine::Settings::current();
    // A copy, because settings refers to the shared current settings that other tests see too.
    // ASSERT_NE below can leave the test early, but only before anything is altered; the later
    // EXPECT checks carry on to the line that restores them.
    const engine::Settings saved = settings;
    start();
    frames();  // the click source starts

    menu->btn_RemoveAds();
    auto* click = menu->gameObject().getComponent<engine::AudioSource>();
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->isPlaying());
    EXPECT_EQ(click->clip, "click");

    // An empty page address must open nothing. The exact list compared further down confirms it
    // again, as it holds just the two later pages.
    settings.maker_page = "";
    settings.rating_page = "";
    menu->btn_More_Fun();
    menu->btn_rate_Now();
    EXPECT_TRUE(opened().empty());
    settings.maker_page = "https://example.org/maker";
    settings.rating_page = "https://example.org/rate";
    menu->btn_More_Fun();
    menu->btn_rate_Now();
    EXPECT_EQ(opened(),
              (std::vector<std::string>{"https://example.org/maker", "https://example.org/rate"}));
    settings = saved;

    // Registered only if no one has done so yet. An empty scene is enough, because the test looks
    // at the pending scene and runs no frame that would load it.
    if (!engine::SceneRegistry::find("LevelSelection"))
        engine::SceneRegistry::add("LevelSelection", [](engine::World&) {});
    menu->btn_Play();
    EXPECT_EQ(world.pendingScene(), "LevelSelection");
    EXPECT_FALSE(world.platform().quitRequested);
    menu->Exit();
    EXPECT_TRUE(world.platform().quitRequested);
}

}  // namespace
