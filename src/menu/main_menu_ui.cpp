#include "menu/main_menu_ui.h"

#include <initializer_list>
#include <string_view>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/sound_volume.h"
#include "levels/preferences.h"
#include "menu/armory.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/settings.h"
#include "server/data_utils.h"

namespace keys = save_keys;

engine::Handle<MainMenuUI> MainMenuUI::instance;
// Carousel positions, counted from 1. Being static, they outlive the menu object, so a menu
// created later in the same run goes on from the same weapon and character.
int MainMenuUI::numbers = 1;
int MainMenuUI::numbers1 = 1;

namespace {

using M = MainMenuUI;
using Field = MainMenuUI::Object MainMenuUI::*;
using Fields = std::initializer_list<Field>;

// Objects the scene leaves out are skipped: the menu works with whatever part of it is laid out.
void setShown(const MainMenuUI::Object& o, bool on) {
    if (engine::GameObject* g = o.get()) g->setActive(on);
}

bool shown(const MainMenuUI::Object& o) {
    // Tests the whole hierarchy: a panel switched on under a hidden parent counts as not shown,
    // and so does a missing object.
    const engine::GameObject* g = o.get();
    return g && g->activeInHierarchy();
}

void apply(M& menu, Fields show, Fields hide) {
    // Shows come before hides, so a field named in both lists ends up hidden.
    for (Field f : show) setShown(menu.*f, true);
    for (Field f : hide) setShown(menu.*f, false);
}

void setText(const MainMenuUI::TextRef& t, std::string value) {
    if (engine::Text* text = t.get()) text->text = std::move(value);
}

// Every panel that a switch between the menu's big sections hides.
constexpr Fields kSections = {&M::MainmenuPanel,   &M::ShopPanel,      &M::InventoryPanel,
                              &M::SelectTeamPanel, &M::DaiyBonusPanel, &M::MissionsPanel};
// What a return to the main panel hides. The missions panel stays as it is.
constexpr Fields kBackHides = {&M::ShopPanel,        &M::InventoryPanel,    &M::SelectTeamPanel,
                               &M::DaiyBonusPanel,   &M::EliteMissionPanel, &M::CombatFieldPanel,
                               &M::RoyaleBattlePanel};

// Shows `section` and hides the other sections.
void openSection(M& menu, Field section) {
    // The main panel is one of the sections, so opening another section also takes the player off
    // the main panel.
    for (Field f : kSections)
        if (f != section) setShown(menu.*f, false);
    setShown(menu.*section, true);
}

// Opens a section on one of its tabs, hiding the section's other tabs.
void openTab(M& menu, Field section, Fields tabs, Field tab) {
    openSection(menu, section);
    // The other tabs are hidden by name, because a tab left on would reappear together with its
    // section.
    for (Field f : tabs)
        if (f != tab) setShown(menu.*f, false);
    setShown(menu.*tab, true);
}

constexpr Fields kShopTabs = {&M::CoinPanel, &M::HealthPanel, &M::GrenadePanel};
constexpr Fields kModePanels = {&M::EliteMissionPanel, &M::RoyaleBattlePanel, &M::CombatFieldPanel};

// The saved one-shot request of each game mode, in the order they are honoured.
struct ModeRequest {
    std::string_view key;
    Field panel;
};
// The order matters: openRequestedMode goes through the whole table, and a later request replaces
// the panel of an earlier one.
constexpr ModeRequest kModeRequests[] = {
    {keys::kEliteMissionPanel, &M::EliteMissionPanel},
    {keys::kRoyaleBattlePanel, &M::RoyaleBattlePanel},
    {keys::kCombatFieldPanel, &M::CombatFieldPanel},
};

// The armory's objects per weapon, in the order of the saved rental records.
struct ArmoryFields {
    Field buy, buyButton, equipped, locked, unlocked;
    MainMenuUI::TextRef MainMenuUI::*validity;
};
// Entry i is drawn from rental record i, so reordering one list without the other would show a
// weapon with another weapon's rental.
constexpr ArmoryFields kArmory[] = {
    {&M::PistolBuy, &M::PistolBuybt, &M::PistolEquiped, &M::PistolLocked, &M::PistolUnLocked,
     &M::PistolEndTime},
    {&M::M416Buy, &M::M416Buybt, &M::M416Equiped, &M::M416Locked, &M::M416UnLocked,
     &M::M416EndTime},
    {&M::Mp5Buy, &M::Mp5Buybt, &M::Mp5Equiped, &M::Mp5Locked, &M::Mp5UnLocked, &M::Mp5EndTime},
    {&M::SniperBuy, &M::SniperBuybt, &M::SniperEquiped, &M::SniperLocked, &M::SniperUnLocked,
     &M::SniperEndTime},
};
// Catches a weapon added to one list alone; it compares the lengths, not the order.
static_assert(std::size(kArmory) == keys::kRentals.size());

// Carousel rows: position k is entry k-1.
constexpr Fields kWeaponRows[] = {
    {&M::Ak47Gun, &M::Ak47InfoPanel},     {&M::MachineGun, &M::MachineGunInfoPanel},
    {&M::PistolGun, &M::PistolInfoPanel}, {&M::M416Gun, &M::M416InfoPanel},
    {&M::Mp5Gun, &M::Mp5InfoPanel},       {&M::SniperGun, &M::SniperInfoPanel},
};
// Each row groups the objects that change together: a character, its marker and its info panel.
constexpr Fields kCharacterRows[] = {
    {&M::Character1, &M::GreenHole1, &M::InfoPanel1},
    {&M::Character2, &M::GreenHole2, &M::InfoPanel2},
    {&M::Character3, &M::GreenHole3, &M::InfoPanel3},
};
constexpr Field kCharacters[] = {&M::Character1, &M::Character2, &M::Character3};
constexpr Field kMainMenuCharacters[] = {&M::MainMenuCharacter1, &M::MainMenuCharacter2,
                                         &M::MainMenuCharacter3};

// Shows the rows' objects at `position` (from 1) and hides the others; a position outside the
// rows changes nothing.
template <std::size_t N>
void showRow(M& menu, const Fields (&rows)[N], int position) {
    // The bounds test comes first because hiding the other rows for a position such as 0 would
    // leave the carousel empty.
    if (position < 1 || position > static_cast<int>(N)) return;
    for (std::size_t i = 0; i < N; ++i)
        for (Field f : rows[i]) setShown(menu.*f, static_cast<int>(i) + 1 == position);
}

void openPage(const std::string& address) {
    // An empty address in the settings turns the button into a no-op.
    if (!address.empty()) engine::World::current().services().browser->open(address);
}

}  // namespace

void MainMenuUI::start() {
    instance = engine::handle(*this);
    world().platform().cursorLocked = false;
    setShown(Watch3DoBjectsCamera, true);
    srcBtnClick = engine::handle(gameObject().addComponent<engine::AudioSource>());
    // A level may have left the audio paused and the game stopped.
    world().platform().audioPaused = false;
    world().clock().setTimeScale(1);

    Preferences progress = Preferences::Instance();
    const std::int32_t starts = progress.RateUs() + 1;
    progress.setRateUs(starts);
    if (starts % 8 == 0) engine::Log::info("in rateus");

    setText(accountText, "Binding Account : " + DataUtils::GetAccount());
    // The soldier chosen before stands on the main panel again.
    if (const int chosen = SaveStore::getInt(keys::kCharacterSelected);
        chosen >= 1 && chosen <= static_cast<int>(std::size(kMainMenuCharacters)))
        showChosenCharacter(chosen);
}

void MainMenuUI::update() {
    // The upper bar and the gun track pad exclude each other: the inventory swaps one for the
    // other.
    const bool inventory = shown(InventoryPanel);
    setShown(UpperPannel, !inventory);
    setShown(GunTrackPad, inventory);

    // Held as a float to match the saved end times. At present-day Unix times a float moves in
    // steps of 128 seconds, so a rental's end is no finer than that.
    const float now = static_cast<float>(world().services().wallClock->unixSeconds());
    for (std::size_t i = 0; i < std::size(kArmory); ++i) {
        const ArmoryFields& f = kArmory[i];
        armory::refresh(
            {keys::kRentals[i].flag, keys::kRentals[i].endTime, (this->*f.buy).get(),
             (this->*f.buyButton).get(), (this->*f.equipped).get(), (this->*f.locked).get(),
             (this->*f.unlocked).get(), (this->*f.validity).get()},
            now);
    }

    // Runs before the check below, so a missions panel opened by a request already has its mode
    // panel on when it is tested.
    openRequestedMode();
    // The missions panel is only its modes: once the last of them is closed, it goes too, so
    // its challenge tabs do not linger over the main panel.
    if (shown(MissionsPanel) && !shown(EliteMissionPanel) && !shown(RoyaleBattlePanel) &&
        !shown(CombatFieldPanel))
        setShown(MissionsPanel, false);
    // Escape is handled before refreshButtons, so the back, info and setting buttons match the new
    // panels in the same frame.
    if (world().input().getKeyDown("escape")) closeTopPanel();
    refreshButtons();

    // The totals are read from the store each frame, so a change saved elsewhere appears without a
    // call to the menu.
    setText(TotalCoins, std::to_string(SaveStore::getInt(keys::kScore)));
    setText(TotalGrenades, std::to_string(SaveStore::getInt(keys::kGrenade)));
    setText(TotalHealth, std::to_string(SaveStore::getInt(keys::kGiveHealth)));
    refreshSoundButtons();
}

void MainMenuUI::refreshSoundButtons() {
    setText(VolumeLevel, sound_volume::caption(sound_volume::step()));
    const auto enable = [](const engine::Handle<engine::Button>& b, bool on) {
        if (engine::Button* button = b.get()) button->interactable = on;
    };
    // The Music object's visibility is itself the on/off state: SoundOn and SoundOff just switch
    // it, and the button that would change nothing is greyed out.
    const bool music = shown(Music);
    enable(soundOnButton, !music);
    enable(soundOffButton, music);
    const int step = sound_volume::step();
    // At the top step the up button is disabled, and at step 0 the down button, which keeps
    // presses within the range.
    enable(volumeUpButton, step < sound_volume::kSteps);
    enable(volumeDownButton, step > 0);
}

// A finished level asks for its game mode's panel; when several ask, the last one wins.
void MainMenuUI::openRequestedMode() {
    for (const ModeRequest& r : kModeRequests) {
        if (SaveStore::getInt(r.key) != 1) continue;
        setShown(MainmenuPanel, false);
        setShown(MissionsPanel, true);
        // Sets the three panels on each pass, so with two requests pending the later one hides the
        // panel the earlier one opened.
        for (Field f : kModePanels) setShown(this->*f, f == r.panel);
        // Clearing the request makes it open once; left at 1, it would force the panel back in
        // every frame.
        SaveStore::setInt(r.key, 0);
    }
}

// Escape closes what lies on top, one layer a press: the pay link, a notice, the info panel, the
// password popup, the control layout, the settings, then any section back to the main panel.
void MainMenuUI::closeTopPanel() {
    if (shown(PayLinkPanel)) return setShown(PayLinkPanel, false);
    // The notices share one back button, so its visibility tells that one of them is open.
    if (shown(Backbt)) return backOffromPanel();
    if (shown(iInfoPanel)) return iInfoPanOff();
    // panelPassword is a component, so visibility is tested on the object that carries it.
    const engine::GameObject* popup = panelPassword ? &panelPassword->gameObject() : nullptr;
    if (popup && popup->activeInHierarchy()) return PasswordOff();
    if (shown(customizationPanel)) return CustomizationSave();
    if (shown(settingPanel)) return SetingBack();
    // The main panel is the bottom layer, where Escape does nothing.
    if (shown(MainmenuPanel)) return;
    ShopBacktoMainMenuPan1();
    // The shared return to the main panel leaves the missions panel on, so it is hidden separately
    // here.
    setShown(MissionsPanel, false);
}

void MainMenuUI::refreshButtons() {
    if (shown(MainmenuPanel)) {
        setShown(BackBTForMainMenu1, false);
        setShown(iInfoButton, true);
        setShown(BackBTForMainMenu, false);
    } else if (shown(EliteMissionPanel) || shown(CombatFieldPanel)) {
        setShown(BackBTForMainMenu1, false);
        setShown(BackBTForMainMenu, true);
        setShown(iInfoButton, false);
    } else {
        // This branch leaves BackBTForMainMenu1 as it was; the other two hide it.
        setShown(iInfoButton, true);
        setShown(BackBTForMainMenu, false);
    }
    setShown(SettingButton, !shown(SelectTeamPanel));
}

void MainMenuUI::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->play();
}

void MainMenuUI::btn_Play() {
    PlaySound();
    world().loadScene("LevelSelection");
}

void MainMenuUI::btn_RemoveAds() { PlaySound(); }

void MainMenuUI::btn_More_Fun() {
    PlaySound();
    openPage(engine::Settings::current().maker_page);
}

void MainMenuUI::btn_rate_Now() {
    PlaySound();
    openPage(engine::Settings::current().rating_page);
}

void MainMenuUI::Exit() { world().platform().quitRequested = true; }

// Opens the shop on whichever tab was left on; the three handlers after it choose the tab
// themselves.
void MainMenuUI::ShopPan() { openSection(*this, &M::ShopPanel); }
void MainMenuUI::CoinPan() { openTab(*this, &M::ShopPanel, kShopTabs, &M::CoinPanel); }
void MainMenuUI::HealthPan() { openTab(*this, &M::ShopPanel, kShopTabs, &M::HealthPanel); }
void MainMenuUI::GrenadePan() { openTab(*this, &M::ShopPanel, kShopTabs, &M::GrenadePanel); }
void MainMenuUI::InventoryPan() { openSection(*this, &M::InventoryPanel); }
void MainMenuUI::SelectTeamPan() { openSection(*this, &M::SelectTeamPanel); }
void MainMenuUI::DailyBonusPan() { openSection(*this, &M::DaiyBonusPanel); }
void MainMenuUI::EliteMissionPan() {
    openTab(*this, &M::MissionsPanel, kModePanels, &M::EliteMissionPanel);
}
void MainMenuUI::RoyaleBattlePan() {
    openTab(*this, &M::MissionsPanel, kModePanels, &M::RoyaleBattlePanel);
}
void MainMenuUI::CombatFieldPan() {
    openTab(*this, &M::MissionsPanel, kModePanels, &M::CombatFieldPanel);
}

void MainMenuUI::ShopBacktoMainMenuPan1() { apply(*this, {&M::MainmenuPanel}, kBackHides); }
void MainMenuUI::InventoryBacktoMainMenuPan1() { ShopBacktoMainMenuPan1(); }
// Play stays: a return to the main panel that hid it left the player no way into a level.
void MainMenuUI::BacktoMainMenuPan1() { ShopBacktoMainMenuPan1(); }

void MainMenuUI::BacktoMainMenuPan() { startRoutine(backLater()); }

engine::Routine MainMenuUI::backLater() {
    // The present panels stay up for two seconds before the main panel replaces them.
    co_await engine::WaitForSeconds{2};
    ShopBacktoMainMenuPan1();
}

// The info panel and the 3D preview camera take turns, so closing the panel must bring the camera
// back.
void MainMenuUI::iInfoPanOn() { apply(*this, {&M::iInfoPanel}, {&M::Watch3DoBjectsCamera}); }
void MainMenuUI::iInfoPanOff() { apply(*this, {&M::Watch3DoBjectsCamera}, {&M::iInfoPanel}); }

void MainMenuUI::SettingOn() {
    // Notes that the settings were opened from the main panel, so SetingBack can restore it. This
    // must be read before apply hides that panel.
    if (shown(MainmenuPanel)) num = 1;
    PlaySound();
    apply(*this, {&M::settingPanel, &M::settingTab}, {&M::MainmenuPanel});
    panelPassword->Back();
}

void MainMenuUI::SetingBack() {
    // Cleared once used, so settings opened from another section do not bring up the main panel on
    // closing.
    if (num == 1) {
        num = 0;
        setShown(MainmenuPanel, true);
    }
    PlaySound();
    // Hides the control layout as well, since it belongs to the settings and should not outlast
    // them.
    apply(*this, {}, {&M::settingPanel, &M::customizationPanel});
}

void MainMenuUI::SoundOn() { setShown(Music, true); }
void MainMenuUI::SoundOff() { setShown(Music, false); }

void MainMenuUI::VolumeUp() {
    sound_volume::setStep(sound_volume::step() + 1);
    // Updates the caption and button limits at once instead of waiting for the next frame.
    refreshSoundButtons();
    PlaySound();  // heard at the new volume
}

void MainMenuUI::VolumeDown() {
    sound_volume::setStep(sound_volume::step() - 1);
    refreshSoundButtons();
    PlaySound();
}
void MainMenuUI::CustomizationOn() { apply(*this, {&M::customizationPanel}, {&M::settingPanel}); }

void MainMenuUI::CustomizationSave() {
    PlaySound();
    // The settings come back on their main tab, with the password popup closed, before the layout
    // panel goes.
    setShown(settingPanel, true);
    setShown(settingTab, true);
    panelPassword->Back();
    setShown(customizationPanel, false);
}

void MainMenuUI::PasswordOn() {
    // The popup takes the place of the settings tab inside the open settings panel; PasswordOff
    // swaps them back.
    setShown(settingTab, false);
    panelPassword->Show();
}

void MainMenuUI::PasswordOff() {
    setShown(settingTab, true);
    panelPassword->Back();
}

namespace {

// The notice panels in one row of shows; the preview camera is hidden by all but the grenade
// notice.
constexpr Fields kNotices = {&M::ADSNotAvailable, &M::InternetNotConnected, &M::ThousandCoinsGets,
                             &M::OneHealthGets, &M::OneGrenadeGets};

void notice(M& menu, Field shownNotice, bool hideCamera) {
    if (hideCamera) setShown(menu.Watch3DoBjectsCamera, false);
    // Setting each notice in turn leaves one showing, even when a second notice arrives before the
    // first is closed.
    for (Field f : kNotices) setShown(menu.*f, f == shownNotice);
    // closeTopPanel looks for this button, so without it Escape would pass over the notice.
    setShown(menu.Backbt, true);
}

}  // namespace

void MainMenuUI::adnotavailable() { notice(*this, &M::ADSNotAvailable, true); }
void MainMenuUI::Thousndcoin() { notice(*this, &M::ThousandCoinsGets, true); }
void MainMenuUI::OneHEALTH() { notice(*this, &M::OneHealthGets, true); }
void MainMenuUI::OneGrenade() { notice(*this, &M::OneGrenadeGets, false); }
void MainMenuUI::InternetnotAVAIL() { notice(*this, &M::InternetNotConnected, true); }

void MainMenuUI::backOffromPanel() {
    // Turned on after any notice, including the grenade one, which never hid the camera; there it
    // changes nothing.
    setShown(Watch3DoBjectsCamera, true);
    for (Field f : kNotices) setShown(this->*f, false);
    setShown(Backbt, false);
}

void MainMenuUI::ForwarePlaneCheck(int value) {
    numbers += value;
    // Stops at the last of the six weapon rows: position 5 plus 3 gives 6, not 8.
    if (numbers >= 6) numbers = 6;
    showWeapon();
}

void MainMenuUI::BackwardPlaneCheck(int value) {
    numbers -= value;
    // Stops at the first row instead of wrapping round: position 2 minus 3 gives 1.
    if (numbers <= 1) numbers = 1;
    showWeapon();
}

void MainMenuUI::ForwareCharacterCheck(int value) {
    numbers1 += value;
    // There are three character rows, so a fourth character would need this limit raised along
    // with its table entry.
    if (numbers1 >= 3) numbers1 = 3;
    showCharacter();
}

void MainMenuUI::BackwardCharacterCheck(int value) {
    numbers1 -= value;
    if (numbers1 <= 1) numbers1 = 1;
    showCharacter();
}

void MainMenuUI::showWeapon() { showRow(*this, kWeaponRows, numbers); }
void MainMenuUI::showCharacter() { showRow(*this, kCharacterRows, numbers1); }

void MainMenuUI::CharacterSelect() {
    // Tested in order: should several characters be shown, the last one decides.
    for (std::size_t i = 0; i < std::size(kCharacters); ++i) {
        if (!shown(this->*kCharacters[i])) continue;
        showChosenCharacter(static_cast<int>(i) + 1);
        SaveStore::setInt(keys::kCharacterSelected, static_cast<int>(i) + 1);
    }
    BacktoMainMenuPan1();
}

void MainMenuUI::showChosenCharacter(int position) {
    for (std::size_t j = 0; j < std::size(kMainMenuCharacters); ++j)
        setShown(this->*kMainMenuCharacters[j], static_cast<int>(j) + 1 == position);
}
