/*
 * Builds the main menu in one run of build(): it creates the component objects, has SceneWiring
 * make the layout's widgets in stages, then fills the components' fields and binds the buttons.
 * Much of the wiring is data, as tables pair a widget path with a MainMenuUI field or handler and
 * wireMenu() walks them. Further helpers join the wallet, the challenge panels, the password popup
 * and the 3D preview to the same menu. Order matters: a widget is made before a component goes on
 * it, and the menu's fields are filled before the wallet copies two of them.
 */
#include "scenes/main_menu_scene.h"

#include <string>

#include "account/popup_password.h"
#include "controls/control_layout.h"
#include "core/privacy_policy.h"
#include "economy/daily_reward.h"
#include "economy/deduction_money.h"
#include "gameplay/camera_rotator.h"
#include "gameplay/wheel_mover.h"
#include "levels/mission_levels_in_out_animations.h"
#include "menu/main_menu_ui.h"
#include "menu/wallet_counters.h"
#include "platform/engine/world.h"
#include "platform/services/audio.h"
#include "platform/services/settings.h"
#include "platform/ui/rendering.h"
#include "platform/ui/ui_layout.h"
#include "scenes/login_scene.h"
#include "scenes/look_settings_wiring.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;
using M = MainMenuUI;
using Field = MainMenuUI::Object MainMenuUI::*;
using TextField = MainMenuUI::TextRef MainMenuUI::*;

// 86,400 s times 1000 gives 86,400,000 ms, which a float holds exactly. Neighbouring floats of
// this size lie 8 ms apart, so a wait that is not a multiple of 8 ms would be rounded.
constexpr float kChestWaitMs = 24 * 3600 * 1000.0f;  // one chest a day

// The menu's objects, each named after its field.
struct ObjectRef {
    const char* path;
    // A pointer to member, so a row names which field to fill without having a menu at hand;
    // wireMenu() applies it to the real one.
    Field field;
};
// The compiler checks that a field exists and has the right type, but not that it belongs to the
// path beside it: two swapped rows still compile and show the wrong object. A field without a row
// is not filled by the loop in wireMenu().
const ObjectRef kObjects[] = {
    {"GunTrackPad", &M::GunTrackPad},
    {"UpperPannel", &M::UpperPannel},
    {"MainmenuPanel", &M::MainmenuPanel},
    {"MainmenuPanel/PlayButton", &M::PlayButton},
    {"MainmenuPanel/MainMenuCharacter1", &M::MainMenuCharacter1},
    {"MainmenuPanel/MainMenuCharacter2", &M::MainMenuCharacter2},
    {"MainmenuPanel/MainMenuCharacter3", &M::MainMenuCharacter3},
    {"ShopPanel", &M::ShopPanel},
    {"ShopPanel/CoinPanel", &M::CoinPanel},
    {"ShopPanel/HealthPanel", &M::HealthPanel},
    {"ShopPanel/GrenadePanel", &M::GrenadePanel},
    {"InventoryPanel", &M::InventoryPanel},
    {"InventoryPanel/GunPanel/PistolBuy", &M::PistolBuy},
    {"InventoryPanel/GunPanel/PistolBuy/PistolBuybt", &M::PistolBuybt},
    {"InventoryPanel/GunPanel/PistolEquiped", &M::PistolEquiped},
    {"InventoryPanel/GunPanel/PistolLocked", &M::PistolLocked},
    {"InventoryPanel/GunPanel/PistolUnLocked", &M::PistolUnLocked},
    {"InventoryPanel/GunPanel/M416Buy", &M::M416Buy},
    {"InventoryPanel/GunPanel/M416Buy/M416Buybt", &M::M416Buybt},
    {"InventoryPanel/GunPanel/M416Equiped", &M::M416Equiped},
    {"InventoryPanel/GunPanel/M416Locked", &M::M416Locked},
    {"InventoryPanel/GunPanel/M416UnLocked", &M::M416UnLocked},
    {"InventoryPanel/GunPanel/Mp5Buy", &M::Mp5Buy},
    {"InventoryPanel/GunPanel/Mp5Buy/Mp5Buybt", &M::Mp5Buybt},
    {"InventoryPanel/GunPanel/Mp5Equiped", &M::Mp5Equiped},
    {"InventoryPanel/GunPanel/Mp5Locked", &M::Mp5Locked},
    {"InventoryPanel/GunPanel/Mp5UnLocked", &M::Mp5UnLocked},
    {"InventoryPanel/GunPanel/SniperBuy", &M::SniperBuy},
    {"InventoryPanel/GunPanel/SniperBuy/SniperBuybt", &M::SniperBuybt},
    {"InventoryPanel/GunPanel/SniperEquiped", &M::SniperEquiped},
    {"InventoryPanel/GunPanel/SniperLocked", &M::SniperLocked},
    {"InventoryPanel/GunPanel/SniperUnLocked", &M::SniperUnLocked},
    {"InventoryPanel/Ak47Gun", &M::Ak47Gun},
    {"InventoryPanel/Ak47InfoPanel", &M::Ak47InfoPanel},
    {"InventoryPanel/MachineGun", &M::MachineGun},
    {"InventoryPanel/MachineGunInfoPanel", &M::MachineGunInfoPanel},
    {"InventoryPanel/PistolGun", &M::PistolGun},
    {"InventoryPanel/PistolInfoPanel", &M::PistolInfoPanel},
    {"InventoryPanel/M416Gun", &M::M416Gun},
    {"InventoryPanel/M416InfoPanel", &M::M416InfoPanel},
    {"InventoryPanel/Mp5Gun", &M::Mp5Gun},
    {"InventoryPanel/Mp5InfoPanel", &M::Mp5InfoPanel},
    {"InventoryPanel/SniperGun", &M::SniperGun},
    {"InventoryPanel/SniperInfoPanel", &M::SniperInfoPanel},
    {"SelectTeamPanel", &M::SelectTeamPanel},
    {"SelectTeamPanel/Character1", &M::Character1},
    {"SelectTeamPanel/Character2", &M::Character2},
    {"SelectTeamPanel/Character3", &M::Character3},
    {"SelectTeamPanel/GreenHole1", &M::GreenHole1},
    {"SelectTeamPanel/GreenHole2", &M::GreenHole2},
    {"SelectTeamPanel/GreenHole3", &M::GreenHole3},
    {"SelectTeamPanel/InfoPanel1", &M::InfoPanel1},
    {"SelectTeamPanel/InfoPanel2", &M::InfoPanel2},
    {"SelectTeamPanel/InfoPanel3", &M::InfoPanel3},
    {"DaiyBonusPanel", &M::DaiyBonusPanel},
    {"MissionsPanel", &M::MissionsPanel},
    {"MissionsPanel/EliteMissionPanel", &M::EliteMissionPanel},
    {"MissionsPanel/RoyaleBattlePanel", &M::RoyaleBattlePanel},
    {"MissionsPanel/CombatFieldPanel", &M::CombatFieldPanel},
    {"settingPanel", &M::settingPanel},
    {"settingPanel/settingTab", &M::settingTab},
    {"customizationPanel", &M::customizationPanel},
    {"SettingButton", &M::SettingButton},
    {"iInfoButton", &M::iInfoButton},
    {"BackBTForMainMenu", &M::BackBTForMainMenu},
    {"BackBTForMainMenu1", &M::BackBTForMainMenu1},
    {"iInfoPanel", &M::iInfoPanel},
    {"ADSNotAvailable", &M::ADSNotAvailable},
    {"InternetNotConnected", &M::InternetNotConnected},
    {"ThousandCoinsGets", &M::ThousandCoinsGets},
    {"OneHealthGets", &M::OneHealthGets},
    {"OneGrenadeGets", &M::OneGrenadeGets},
    {"Backbt", &M::Backbt},
};

// A row of the table below, distinct from MainMenuUI::TextRef, which is the type of the field the
// row points at.
struct TextRef {
    const char* path;
    TextField field;
};
// A path may start below the top level: "settingTab/VolumeLevel" begins at the tab that kObjects
// reaches as "settingPanel/settingTab".
const TextRef kTexts[] = {
    {"UpperPannel/TotalCoins", &M::TotalCoins},
    {"UpperPannel/TotalGrenades", &M::TotalGrenades},
    {"UpperPannel/TotalHealth", &M::TotalHealth},
    {"UpperPannel/accountText", &M::accountText},
    {"settingTab/VolumeLevel", &M::VolumeLevel},
    {"InventoryPanel/GunPanel/PistolEndTime", &M::PistolEndTime},
    {"InventoryPanel/GunPanel/M416EndTime", &M::M416EndTime},
    {"InventoryPanel/GunPanel/Mp5EndTime", &M::Mp5EndTime},
    {"InventoryPanel/GunPanel/SniperEndTime", &M::SniperEndTime},
};

// Buttons named after the menu handler they call.
struct MenuButton {
    const char* path;
    // Fits handlers without parameters; one that takes a step count goes into kStepButtons, and
    // one that takes a price is bound by a lambda in wireWallet().
    void (MainMenuUI::*handler)();
};
// Handlers are shared between rows: btn_Play serves five buttons and ShopBacktoMainMenuPan1
// another five, so a change to either method reaches several panels. A button also needs its row
// here when kObjects already lists it, as with PlayButton, because that table only gives the menu
// the object and binds no click.
const MenuButton kMenuButtons[] = {
    {"MainmenuPanel/ShopPan", &M::ShopPan},
    {"MainmenuPanel/InventoryPan", &M::InventoryPan},
    {"MainmenuPanel/SelectTeamPan", &M::SelectTeamPan},
    {"MainmenuPanel/DailyBonusPan", &M::DailyBonusPan},
    {"MainmenuPanel/EliteMissionPan", &M::EliteMissionPan},
    {"MainmenuPanel/btn_More_Fun", &M::btn_More_Fun},
    {"MainmenuPanel/btn_rate_Now", &M::btn_rate_Now},
    {"MainmenuPanel/btn_RemoveAds", &M::btn_RemoveAds},
    {"MainmenuPanel/PlayButton", &M::btn_Play},
    {"MainmenuPanel/Exit", &M::Exit},
    {"ShopPanel/CoinPan", &M::CoinPan},
    {"ShopPanel/HealthPan", &M::HealthPan},
    {"ShopPanel/GrenadePan", &M::GrenadePan},
    {"ShopPanel/ShopBacktoMainMenuPan1", &M::ShopBacktoMainMenuPan1},
    {"InventoryPanel/InventoryBacktoMainMenuPan1", &M::InventoryBacktoMainMenuPan1},
    {"SelectTeamPanel/ShopBacktoMainMenuPan1", &M::ShopBacktoMainMenuPan1},
    {"SelectTeamPanel/CharacterSelect", &M::CharacterSelect},
    {"DaiyBonusPanel/ShopBacktoMainMenuPan1", &M::ShopBacktoMainMenuPan1},
    // Each mode panel carries the tabs to the others; the Royale Battle panel gets no shared
    // back button from the menu, so it has its own.
    {"EliteMissionPanel/btn_Play", &M::btn_Play},
    {"EliteMissionPanel/EliteMissionPan", &M::EliteMissionPan},
    {"EliteMissionPanel/RoyaleBattlePan", &M::RoyaleBattlePan},
    {"EliteMissionPanel/CombatFieldPan", &M::CombatFieldPan},
    {"RoyaleBattlePanel/btn_Play", &M::btn_Play},
    {"RoyaleBattlePanel/EliteMissionPan", &M::EliteMissionPan},
    {"RoyaleBattlePanel/RoyaleBattlePan", &M::RoyaleBattlePan},
    {"RoyaleBattlePanel/CombatFieldPan", &M::CombatFieldPan},
    {"RoyaleBattlePanel/ShopBacktoMainMenuPan1", &M::ShopBacktoMainMenuPan1},
    {"CombatFieldPanel/btn_Play", &M::btn_Play},
    {"CombatFieldPanel/EliteMissionPan", &M::EliteMissionPan},
    {"CombatFieldPanel/RoyaleBattlePan", &M::RoyaleBattlePan},
    {"CombatFieldPanel/CombatFieldPan", &M::CombatFieldPan},
    {"MissionsPanel/PlayeButton", &M::btn_Play},
    {"settingTab/SoundOn", &M::SoundOn},
    {"settingTab/SoundOff", &M::SoundOff},
    {"settingTab/VolumeDown", &M::VolumeDown},
    {"settingTab/VolumeUp", &M::VolumeUp},
    {"settingTab/CustomizationOn", &M::CustomizationOn},
    {"settingTab/PasswordOn", &M::PasswordOn},
    {"settingPanel/SetingBack", &M::SetingBack},
    {"customizationPanel/CustomizationSave", &M::CustomizationSave},
    {"SettingButton", &M::SettingOn},
    {"iInfoButton", &M::iInfoPanOn},
    {"BackBTForMainMenu", &M::ShopBacktoMainMenuPan1},
    {"BackBTForMainMenu1", &M::InventoryBacktoMainMenuPan1},
    {"iInfoPanel/iInfoPanOff", &M::iInfoPanOff},
    {"Backbt", &M::backOffromPanel},
};

// Carousel steps: one place on per press.
struct StepButton {
    const char* path;
    void (MainMenuUI::*handler)(int);
};
// Backward and forward rows both receive 1 from wireMenu(); the direction lies in which handler is
// named, not in the sign of the number.
const StepButton kStepButtons[] = {
    {"InventoryPanel/BackwardPlaneCheck", &M::BackwardPlaneCheck},
    {"InventoryPanel/ForwarePlaneCheck", &M::ForwarePlaneCheck},
    {"SelectTeamPanel/BackwardCharacterCheck", &M::BackwardCharacterCheck},
    {"SelectTeamPanel/ForwareCharacterCheck", &M::ForwareCharacterCheck},
};

// Fills the menu's fields first, then binds the clicks. build() calls it after buildAll(), when
// the widgets of all the tables have been made.
void wireMenu(SceneWiring& ui, MainMenuUI& menu) {
    for (const ObjectRef& r : kObjects) menu.*r.field = ui.ref<GameObject>(r.path);
    for (const TextRef& r : kTexts) menu.*r.field = ui.ref<Text>(r.path);
    // These four fields are of type Button, which neither table covers. The same widgets also have
    // rows in kMenuButtons, which bind their clicks.
    menu.soundOnButton = ui.ref<Button>("settingTab/SoundOn");
    menu.soundOffButton = ui.ref<Button>("settingTab/SoundOff");
    menu.volumeUpButton = ui.ref<Button>("settingTab/VolumeUp");
    menu.volumeDownButton = ui.ref<Button>("settingTab/VolumeDown");
    // The closures stay with the buttons after this function returns, so they copy a handle
    // instead of capturing the `menu` reference.
    Handle<MainMenuUI> m = handle(menu);
    // The member pointer is copied into each closure and called through the handle: for the row
    // "ShopPanel/CoinPan", a click ends in CoinPan() on this menu.
    for (const MenuButton& b : kMenuButtons)
        ui.onClick(b.path, [m, handler = b.handler] { ((*m).*handler)(); });
    for (const StepButton& b : kStepButtons)
        ui.onClick(b.path, [m, handler = b.handler] { ((*m).*handler)(1); });
}

// The purchase buttons, named after the wallet's handler and the price it passes. No advertising
// service is attached, so watching an ad records the request and says none is available.
void wireWallet(SceneWiring& ui, DeductionMoney& wallet, MainMenuUI& menu) {
    Handle<DeductionMoney> p = handle(wallet);
    Handle<MainMenuUI> u = handle(menu);
    // The number is both part of the widget's name and the argument: 5000 binds
    // "CoinPanel/RechargeForCoin5000" to RechargeForCoin(5000). A new pack therefore needs a
    // button of the matching name in the layout as well as an entry here.
    for (int coin : {5000, 10000, 20000, 150000})
        ui.onClick("CoinPanel/RechargeForCoin" + std::to_string(coin),
                   [p, coin] { p->RechargeForCoin(coin); });
    // Six buttons, three in either tab. The call carries the cost but not the tab, so 5000 from
    // the health tab and 5000 from the grenade tab are the same DeductCoin(5000); build() gives
    // the wallet both panels.
    for (const char* tab : {"HealthPanel", "GrenadePanel"})
        for (int cost : {5000, 7000, 10000})
            ui.onClick(std::string(tab) + "/DeductCoin" + std::to_string(cost),
                       [p, cost] { p->DeductCoin(cost); });
    const std::pair<const char*, void (DeductionMoney::*)()> ads[] = {
        {"CoinPanel/WatchAddforCoin", &DeductionMoney::WatchAddforCoin},
        {"HealthPanel/WatchAddforHealth", &DeductionMoney::WatchAddforHealth},
        {"GrenadePanel/WatchAddforGrendae", &DeductionMoney::WatchAddforGrendae},
    };
    // The request runs before the notice within one click. `watch = ad` makes a copy under a new
    // name, since C++17 does not let a lambda capture a structured binding directly.
    for (const auto& [path, ad] : ads)
        ui.onClick(path, [p, u, watch = ad] {
            ((*p).*watch)();
            u->adnotavailable();
        });
    // The rental rows form the wallet's weapon-rental panel, shown with the inventory; the rent
    // and the extend button of a row pass the same price.
    wallet.GunPanel = ui.ref<GameObject>("InventoryPanel/GunPanel");
    // These prices must match the numbers in the layout's DeductCoin button names, because the
    // paths below are put together from them. None of them equals a price of the health and
    // grenade tabs, although both groups go through the same DeductCoin().
    const std::pair<const char*, int> rows[] = {
        {"Pistol", 1000}, {"M416", 2000}, {"Mp5", 4000}, {"Sniper", 6000}};
    // For {"Pistol", 1000} the two paths are "GunPanel/DeductCoin1000" and
    // "GunPanel/PistolBuy/PistolBuybt", and both call DeductCoin(1000).
    for (const auto& [prefix, price] : rows) {
        const std::string row = "GunPanel/" + std::string(prefix);
        for (const std::string& path :
             {"GunPanel/DeductCoin" + std::to_string(price), row + "Buy/" + prefix + "Buybt"})
            ui.onClick(path, [p, cost = price] { p->DeductCoin(cost); });
    }
}

// The two challenge panels beside the mode panels: panel 1 opens whenever the missions panel
// appears, the tabs toggle them, and their play button leads to the level selection.
void wireChallenges(SceneWiring& ui) {
    // The component sits on an object of its own rather than on the missions panel, which it knows
    // through the MissionPanel field.
    auto& panels = ui.world()
                       .createObject("MissionLevelsInOutAnimations")
                       .addComponent<MissionLevelsInOutAnimations>();
    panels.MissionPanel = ui.ref<GameObject>("MissionsPanel");
    // ui.object() needs the frames to exist already, so build() makes the widgets through
    // "MissionsPanel" before it calls this function.
    for (const char* frame : {"MissionsPanel/Challenge", "MissionsPanel/Challenge1"})
        ui.object(frame).addComponent<Animator>();
    panels.Challenge = ui.ref<GameObject>("MissionsPanel/Challenge");
    panels.ChallengePanel = ui.ref<GameObject>("MissionsPanel/Challenge/ChallengePanel");
    panels.Challenge1 = ui.ref<GameObject>("MissionsPanel/Challenge1");
    panels.ChallengePanel1 = ui.ref<GameObject>("MissionsPanel/Challenge1/ChallengePanel1");
    Handle<MissionLevelsInOutAnimations> p = handle(panels);
    ui.onClick("MissionsPanel/ChallengePan", [p] { p->ChallengePan(); });
    ui.onClick("MissionsPanel/ChallengePan1", [p] { p->ChallengePan1(); });
    // This is the button that kMenuButtons binds to btn_Play; here the component receives the
    // object itself, and no second click handler is added.
    panels.PlayeButton = ui.ref<GameObject>("MissionsPanel/PlayeButton");
}

// The password popup lies inside the settings, so closing them takes the popup away too.
void wirePasswordPopup(SceneWiring& ui, MainMenuUI& menu) {
    // The component goes on the popup's own object, so the settings widgets have to be built
    // before this call. Its two buttons are bound here and not in kMenuButtons, because their
    // methods belong to PopupPassword.
    auto& popup = ui.object("settingPanel/panelPassword").addComponent<PopupPassword>();
    popup.settingTab = ui.ref<GameObject>("settingPanel/settingTab");
    popup.oldPassword = ui.ref<InputField>("panelPassword/oldPassword");
    popup.newPassword1 = ui.ref<InputField>("panelPassword/newPassword1");
    popup.newPassword2 = ui.ref<InputField>("panelPassword/newPassword2");
    Handle<PopupPassword> p = handle(popup);
    ui.onClick("panelPassword/Change", [p] { p->Change(); });
    ui.onClick("panelPassword/Back", [p] { p->Back(); });
    // The menu's field is filled here and not through kObjects, as it holds a handle to the
    // component instead of the plain object.
    menu.panelPassword = p;
}

// The 3D preview's turntable: it spins slowly by itself and follows the player's swipes, and the
// fan on it keeps spinning. Both live under the preview camera, so they rest while it is hidden.
void buildPreview(World& w, GameObject& camera) {
    // kShownModels finds this object and the fan by the names "ModelHolder" and "Fan", so renaming
    // either one means changing the table too.
    GameObject& holder = w.createObject("ModelHolder", &camera);
    holder.addComponent<CameraRotator>().speedRotator = 20;
    // As a child of the holder, the fan is carried round by the turntable while it also turns by
    // itself.
    auto& fan = w.createObject("Fan", &holder).addComponent<WheelMover>();
    fan.Z = true;
    // Three degrees a frame, half a turn a second at 60 frames a second: slow enough that its
    // three blades are seen turning forwards between two drawings of the previews, which a
    // software renderer makes only a few times a second.
    fan.turnSpeed = 3;
}

// The carousels' and the main panel's pictures stand for the preview's models: the window
// shows each in 3D on the turntable, the fan on its own.
struct ShownModelRef {
    const char* path;
    const char* model;
    // Path below "Watch3DoBjectsCamera", which wireShownModels() puts in front.
    const char* turntable;
};
// The three soldiers appear twice, once for the main panel and once for the team selection. Rows
// with the same character number name the same model, and a change to one has to be made to the
// other, or the chosen soldier would look different on the main panel.
const ShownModelRef kShownModels[] = {
    {"MainmenuPanel/MainMenuCharacter1", "soldier.scout", "ModelHolder"},
    {"MainmenuPanel/MainMenuCharacter2", "soldier.ranger", "ModelHolder"},
    {"MainmenuPanel/MainMenuCharacter3", "soldier.heavy", "ModelHolder"},
    {"SelectTeamPanel/Character1", "soldier.scout", "ModelHolder"},
    {"SelectTeamPanel/Character2", "soldier.ranger", "ModelHolder"},
    {"SelectTeamPanel/Character3", "soldier.heavy", "ModelHolder"},
    {"InventoryPanel/Ak47Gun", "gun.ak47", "ModelHolder"},
    {"InventoryPanel/MachineGun", "gun.machinegun", "ModelHolder"},
    {"InventoryPanel/PistolGun", "gun.pistol", "ModelHolder"},
    {"InventoryPanel/M416Gun", "gun.m416", "ModelHolder"},
    {"InventoryPanel/Mp5Gun", "gun.mp5", "ModelHolder"},
    {"InventoryPanel/SniperGun", "gun.sniper", "ModelHolder"},
    {"MainmenuPanel/menuFan", "fan", "ModelHolder/Fan"},
};

void wireShownModels(SceneWiring& ui) {
    for (const ShownModelRef& r : kShownModels) {
        auto& view = ui.object(r.path).addComponent<ModelView>();
        view.model = r.model;
        // The fan's row gives "Watch3DoBjectsCamera/ModelHolder/Fan", the other rows
        // "Watch3DoBjectsCamera/ModelHolder". buildPreview() has created both objects by then.
        view.turntable = ui.ref<GameObject>(std::string("Watch3DoBjectsCamera/") + r.turntable);
    }
}

// Runs for each load of the scene, while the layout is shared and const, so nothing done here can
// alter what the next load starts from.
void build(World& w, const std::shared_ptr<const UiLayout>& layout) {
    ensureBanner(w);
    SceneWiring ui(w, "MainMenu", layout);
    w.createObject("EventSystem").addComponent<EventSystem>();
    // The menu's object comes first: its first frame must run before the consent panel's.
    auto& menu = w.createObject("MainMenuUI").addComponent<MainMenuUI>();
    menu.BtnClickClip = "click";
    auto& wallet = w.createObject("DeductionMoney").addComponent<DeductionMoney>();

    // Created in code and stored at once, because buildPreview() on the next line hangs the
    // turntable under it, and the privacy policy is later given the same handle.
    menu.Watch3DoBjectsCamera = w.createObject("Watch3DoBjectsCamera").handle();
    buildPreview(w, *menu.Watch3DoBjectsCamera);
    GameObject& music = w.createObject("Music");
    auto& song = music.addComponent<AudioSource>();
    song.clip = "menu_music";
    song.loop = song.playOnAwake = true;
    menu.Music = music.handle();

    // Makes the widgets as far as the bonus panel, so that the lookups below find the chest's
    // objects. The later stages work the same way, each one followed by the code that adds
    // components to what it made.
    ui.buildThrough("DaiyBonusPanel");
    auto& chest = ui.object("DaiyBonusPanel/DailyReward").addComponent<DailyReward>();
    chest.MsToWait = kChestWaitMs;
    chest.ChestTimer = ui.ref<Text>("DaiyBonusPanel/ChestTimer");
    chest.ChestButton = ui.ref<Button>("DaiyBonusPanel/ChestButton");
    chest.ChestPicture = ui.ref<Image>("DaiyBonusPanel/ChestPicture");
    ui.onClick("DaiyBonusPanel/ChestButton", [c = handle(chest)] { c->ChestClick(); });
    // Opening the chest closes the round trip: the menu leaves the bonus panel through
    // BacktoMainMenuPan() without another press.
    chest.onOpened.add([m = handle(menu)] { m->BacktoMainMenuPan(); });

    ui.buildThrough("MissionsPanel");
    wireChallenges(ui);

    // The control layout editor fills its frame under the frame's own title and save button.
    ui.onMade("customizationPanel", [&w](GameObject& custom) {
        controls::buildEditor(w, custom, *shippedLayout("GamePlay"));
    });
    ui.buildThrough("customizationPanel");
    wirePasswordPopup(ui, menu);

    ui.buildThrough("Backbt");
    // Created between two build stages, so its object comes after the menu's and the widgets
    // through "Backbt", and before the ones buildAll() still has to make.
    auto& policy = w.createObject("PrivacyPolicy").addComponent<PrivacyPolicy>();
    // Makes the widgets that are left. The wiring from here on may look up any path of the layout,
    // which is why the table-driven calls wait until now.
    ui.buildAll();
    Handle<PrivacyPolicy> pp = handle(policy);
    ui.onClick("PrivacyPolicyPan/btn_Accept", [pp] { pp->btn_Accept(); });
    ui.onClick("PrivacyPolicyPan/btn_Policy", [pp] { pp->btn_Policy(); });
    policy.PrivacyPolicyPan = ui.ref<GameObject>("PrivacyPolicyPan");
    // Both components hold the same camera object, so what one does to it the other sees.
    policy.Watch3DoBjectsCamera = menu.Watch3DoBjectsCamera;

    // The armory hides the menu's counter row for its gun pad, so it carries a row of its own.
    auto& counters = ui.object("InventoryPanel/armoryCounters").addComponent<WalletCounters>();
    counters.Coins = ui.ref<Text>("armoryCounters/armoryCoins");
    counters.Grenades = ui.ref<Text>("armoryCounters/armoryGrenades");
    counters.Health = ui.ref<Text>("armoryCounters/armoryHealth");
    // Has to precede the two assignments to the wallet below, which read fields that this call
    // fills.
    wireMenu(ui, menu);
    wireShownModels(ui);
    // Copied from the menu so that both components refer to the same panels; taken before
    // wireMenu(), these would still be the fields' initial values.
    wallet.GrenadesPanel = menu.GrenadePanel;
    wallet.HealthPanel = menu.HealthPanel;
    wireWallet(ui, wallet, menu);
    wallet.PayLinkPanel = ui.ref<GameObject>("PayLinkPanel");
    wallet.PayLinkText = ui.ref<Text>("PayLinkPanel/PayLinkText");
    // The wallet and the menu share this one panel, and the assignment follows the lookup that
    // fills the wallet's field.
    menu.PayLinkPanel = wallet.PayLinkPanel;
    ui.onClick("PayLinkPanel/CopyPayLink", [p = handle(wallet)] { p->CopyPayLink(); });
    ui.onClick("PayLinkPanel/ClosePayLink", [p = handle(wallet)] { p->ClosePayLink(); });
    // Coins that fall short of a price lead to the coin packs.
    wallet.onShortOfCoins.add([m = handle(menu)] { m->CoinPan(); });
    // No player is passed, so the panel's player handle stays at its empty default: the menu has
    // no character to turn.
    wireLookSettings(ui, "settingTab");
    const engine::Settings& settings = engine::Settings::current();
    // wireMenu() and the code above have already bound these buttons. An empty page setting hides
    // the button and leaves its handler in place.
    offerPageButton(ui, "MainmenuPanel/btn_More_Fun", settings.maker_page);
    offerPageButton(ui, "MainmenuPanel/btn_rate_Now", settings.rating_page);
    offerPageButton(ui, "PrivacyPolicyPan/btn_Policy", settings.privacy_page);
    // The game shows no advertisements, so there are none to remove.
    ui.object("MainmenuPanel/btn_RemoveAds").setActive(false);
    ui.finish();
}

}  // namespace

void registerMainMenuScene() {
    // The returned layout is not used. The call reads the banner's file into the cache, so a
    // damaged one throws here, at registration, and not while a scene is being built.
    shippedLayout("banner");
    // The capture is evaluated now, so the menu's layout is also read at registration. The closure
    // then owns a share of it for as long as the registry keeps the builder.
    SceneRegistry::add("MainMenu",
                       [layout = shippedLayout("MainMenu")](World& w) { build(w, layout); });
}
