/*
 * Gives a test a wired menu scene that it can step frame by frame. SetUp puts in a memory store
 * and a fixed clock; the test then writes the saves it needs, calls buildMenu() and advances time
 * with frames(). Two tables pair object names with controller fields, and buildMenu() creates the
 * objects from them, so object(), shown() and text() find by name what the controller reaches
 * through its handles. The wallet, password page and consent panel get handles to the same
 * objects, so they see what the menu's handlers change.
 */
#pragma once
// A headless main menu: every object the menu controller names, laid out as the shipped menu
// starts (main panel up, everything else down), with the wallet, the daily chest inside the
// bonus panel and the consent panel. The wall clock is set by the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "account/popup_password.h"
#include "core/privacy_policy.h"
#include "core/save_store.h"
#include "economy/daily_reward.h"
#include "economy/deduction_money.h"
#include "menu/main_menu_ui.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/store_backend.h"
#include "platform/ui/widgets.h"
#include "support/memory_store.h"

namespace menu_test {

// 2023-11-14 22:13:20 UTC.
constexpr double kNow = 1'700'000'000.0;

using Field = MainMenuUI::Object MainMenuUI::*;
using TextField = MainMenuUI::TextRef MainMenuUI::*;

// Makes the object's name and its field from one word: MENU_FIELD(ShopPanel) gives {"ShopPanel",
// &MainMenuUI::ShopPanel}. A renamed field therefore stops the table from compiling, but names
// written as strings in tests have to be changed by hand.
#define MENU_FIELD(name) std::pair<const char*, Field>(#name, &MainMenuUI::name)
// Objects shown when the menu scene starts.
inline const std::vector<std::pair<const char*, Field>> kShownAtStart = {
    MENU_FIELD(MainmenuPanel),
    MENU_FIELD(UpperPannel),
    MENU_FIELD(Music),
    MENU_FIELD(settingTab),
    MENU_FIELD(iInfoButton),
    MENU_FIELD(SettingButton),
    MENU_FIELD(PlayButton),
    MENU_FIELD(Watch3DoBjectsCamera),
    MENU_FIELD(BackBTForMainMenu),
    MENU_FIELD(BackBTForMainMenu1),
    // The armory as laid out before any rental: locked and equipped badges up.
    MENU_FIELD(PistolEquiped),
    MENU_FIELD(PistolLocked),
    MENU_FIELD(M416Equiped),
    MENU_FIELD(M416Locked),
    MENU_FIELD(Mp5Equiped),
    MENU_FIELD(Mp5Locked),
    MENU_FIELD(SniperEquiped),
    MENU_FIELD(SniperLocked),
    // Carousels on their first position, the first character on the main panel.
    MENU_FIELD(Ak47Gun),
    MENU_FIELD(Ak47InfoPanel),
    MENU_FIELD(Character1),
    MENU_FIELD(GreenHole1),
    MENU_FIELD(InfoPanel1),
    MENU_FIELD(MainMenuCharacter1),
};
// A field belongs in just one of the two tables; a second entry would create another object of the
// same name and overwrite the handle. Adding a field here also puts it under the tests that walk
// both tables to check that nothing else changed.
inline const std::vector<std::pair<const char*, Field>> kHiddenAtStart = {
    MENU_FIELD(ShopPanel),
    MENU_FIELD(CoinPanel),
    MENU_FIELD(HealthPanel),
    MENU_FIELD(GrenadePanel),
    MENU_FIELD(InventoryPanel),
    MENU_FIELD(GunTrackPad),
    MENU_FIELD(SelectTeamPanel),
    MENU_FIELD(DaiyBonusPanel),
    MENU_FIELD(MissionsPanel),
    MENU_FIELD(EliteMissionPanel),
    MENU_FIELD(RoyaleBattlePanel),
    MENU_FIELD(CombatFieldPanel),
    MENU_FIELD(settingPanel),
    MENU_FIELD(customizationPanel),
    MENU_FIELD(iInfoPanel),
    MENU_FIELD(ADSNotAvailable),
    MENU_FIELD(InternetNotConnected),
    MENU_FIELD(ThousandCoinsGets),
    MENU_FIELD(OneHealthGets),
    MENU_FIELD(OneGrenadeGets),
    MENU_FIELD(Backbt),
    MENU_FIELD(PistolBuy),
    MENU_FIELD(PistolBuybt),
    MENU_FIELD(PistolUnLocked),
    MENU_FIELD(M416Buy),
    MENU_FIELD(M416Buybt),
    MENU_FIELD(M416UnLocked),
    MENU_FIELD(Mp5Buy),
    MENU_FIELD(Mp5Buybt),
    MENU_FIELD(Mp5UnLocked),
    MENU_FIELD(SniperBuy),
    MENU_FIELD(SniperBuybt),
    MENU_FIELD(SniperUnLocked),
    MENU_FIELD(MachineGun),
    MENU_FIELD(MachineGunInfoPanel),
    MENU_FIELD(PistolGun),
    MENU_FIELD(PistolInfoPanel),
    MENU_FIELD(M416Gun),
    MENU_FIELD(M416InfoPanel),
    MENU_FIELD(Mp5Gun),
    MENU_FIELD(Mp5InfoPanel),
    MENU_FIELD(SniperGun),
    MENU_FIELD(SniperInfoPanel),
    MENU_FIELD(Character2),
    MENU_FIELD(Character3),
    MENU_FIELD(GreenHole2),
    MENU_FIELD(GreenHole3),
    MENU_FIELD(InfoPanel2),
    MENU_FIELD(InfoPanel3),
    MENU_FIELD(MainMenuCharacter2),
    MENU_FIELD(MainMenuCharacter3),
};
#undef MENU_FIELD
// Kept apart from the object tables because these fields refer to Text components, and their
// objects are not switched on and off by the tests.
#define MENU_TEXT(name) std::pair<const char*, TextField>(#name, &MainMenuUI::name)
inline const std::vector<std::pair<const char*, TextField>> kTexts = {
    MENU_TEXT(TotalCoins),  MENU_TEXT(TotalGrenades), MENU_TEXT(TotalHealth),
    MENU_TEXT(accountText), MENU_TEXT(PistolEndTime), MENU_TEXT(M416EndTime),
    MENU_TEXT(Mp5EndTime),  MENU_TEXT(SniperEndTime),
};
#undef MENU_TEXT

class MenuFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        stored = useMemoryStore();
        // These are static members that outlive a test's world, so a value left by one test would
        // otherwise reach the next.
        MainMenuUI::numbers = 1;
        MainMenuUI::numbers1 = 1;
        // Set clock in the world and a UTC local time, so dates read the same on every machine.
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the TZ value just set.
        tzset();
        clock().set(kNow);
    }
    // The store is reached through static functions, so it is reset here to keep this test's saves
    // from the next one.
    void TearDown() override { SaveStore::resetInMemory(); }

    // Builds the menu scene; its first frames run with the next frame.
    void buildMenu() {
        // Lives until the method ends, so every handle below is in place before a component's
        // first frame can use it.
        engine::World::Building building(world);
        // The menu first: the consent panel's first frame relies on the menu's having run.
        menu = &world.createObject("MainMenuUI").addComponent<MainMenuUI>();
        menu->BtnClickClip = "click";
        for (const auto& [name, field] : kShownAtStart) menu->*field = make(name, true);
        for (const auto& [name, field] : kHiddenAtStart) menu->*field = make(name, false);
        for (const auto& [name, field] : kTexts)
            menu->*field = engine::handle(world.createObject(name).addComponent<engine::Text>());

        engine::GameObject& popup = world.createObject("panelPassword");
        // Hidden before the component is added. The password page is in neither table, so it needs
        // its own starting state.
        popup.setActive(false);
        auto& pw = popup.addComponent<PopupPassword>();
        // The same tab the menu holds, so both act on one object.
        pw.settingTab = menu->settingTab;
        menu->panelPassword = engine::handle(pw);

        wallet = &world.createObject("DeductionMoney").addComponent<DeductionMoney>();
        // The wallet shares the menu's panels and so sees which one a handler has opened. These
        // lines need the table loops above to have filled the fields.
        wallet->GrenadesPanel = menu->GrenadePanel;
        wallet->HealthPanel = menu->HealthPanel;
        wallet->GunPanel = menu->InventoryPanel;

        // The chest and its parts are children of the bonus panel, so they count as hidden until
        // that panel is shown, whatever their own flags say.
        engine::GameObject& bonus = *menu->DaiyBonusPanel;
        chest = &world.createObject("DailyReward", &bonus).addComponent<DailyReward>();
        chest->MsToWait = chestWait;
        chest->ChestTimer =
            engine::handle(world.createObject("ChestTimer", &bonus).addComponent<engine::Text>());
        auto& button = world.createObject("ChestButton", &bonus).addComponent<engine::Button>();
        chest->ChestButton = engine::handle(button);
        chest->ChestPicture = engine::handle(
            world.createObject("ChestPicture", &bonus).addComponent<engine::Image>());
        button.onClick.add([c = engine::handle(*chest)] { c->ChestClick(); });
        // Opening the chest asks for the delayed return, so the main panel comes back two seconds
        // later and not in the same frame.
        chest->onOpened.add([m = engine::handle(*menu)] { m->BacktoMainMenuPan(); });

        policy = &world.createObject("PrivacyPolicy").addComponent<PrivacyPolicy>();
        policy->PrivacyPolicyPan = make("PrivacyPolicyPan", false);
        policy->Watch3DoBjectsCamera = menu->Watch3DoBjectsCamera;
    }

    // The default step is a sixtieth of a second, so frames(60) is about one second of game time.
    void frames(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    engine::SetWallClock& clock() {
        return dynamic_cast<engine::SetWallClock&>(*world.services().wallClock);
    }
    // Finds hidden objects too, which most checks need. An unknown name throws with that name in
    // the message, so a misspelt one fails the test instead of reading as hidden.
    engine::GameObject& object(const char* name) {
        engine::GameObject* o = world.findIncludingHidden(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    // Asks about the whole parent chain: an object under a hidden panel reads as hidden even if
    // its own flag is on.
    bool shown(const char* name) { return object(name).activeInHierarchy(); }
    // The object must carry a Text component, as those from kTexts do; the result of getComponent
    // is used without a check.
    const std::string& text(const char* name) {
        return object(name).getComponent<engine::Text>()->text;
    }

    // Milliseconds the chest makes the player wait, set before buildMenu.
    float chestWait = 5000;

    engine::World world{engine::Services::forTests(kNow)};
    engine::LogCapture log;
    engine::MemoryStoreBackend* stored = nullptr;
    // These four stay null until buildMenu() and do not own what they point to. The components
    // belong to the world, so destroying its objects leaves the pointers stale until the next
    // buildMenu().
    MainMenuUI* menu = nullptr;
    DeductionMoney* wallet = nullptr;
    DailyReward* chest = nullptr;
    PrivacyPolicy* policy = nullptr;

  private:
    MainMenuUI::Object make(const char* name, bool shownAtStart) {
        engine::GameObject& o = world.createObject(name);
        o.setActive(shownAtStart);
        return o.handle();
    }
};

}  // namespace menu_test
