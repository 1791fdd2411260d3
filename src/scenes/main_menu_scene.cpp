#include "scenes/main_menu_scene.h"

#include <array>
#include <string>
#include <tuple>

#include "controls/control_layout.h"
#include "core/privacy_policy.h"
#include "economy/daily_reward.h"
#include "economy/deduction_money.h"
#include "gameplay/camera_rotator.h"
#include "gameplay/wheel_mover.h"
#include "levels/mission_levels_in_out_animations.h"
#include "menu/main_menu_ui.h"
#include "platform/audio.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "scenes/login_scene.h"
#include "scenes/scene_building.h"
#include "server/popup_password.h"

namespace {

using namespace engine;
using namespace scene_building;
using M = MainMenuUI;
using Field = MainMenuUI::Object MainMenuUI::*;

constexpr glm::vec2 kWide{220, 56};
// Shop offers carry a count and a price: wide enough for "150000 coins - 149.99" on one line.
constexpr glm::vec2 kOffer{270, 56};
constexpr float kChestWaitMs = 24 * 3600 * 1000.0f;  // one chest a day

// Everything the menu's handlers need to reach from a button.
struct Wiring {
    World& w;
    MainMenuUI& ui;
    Handle<MainMenuUI> menu;
    Handle<DeductionMoney> wallet;

    GameObject& group(Field field, const char* name, bool shown, GameObject* parent = nullptr) {
        GameObject& o = panel(w, name, shown, parent);
        ui.*field = o.handle();
        return o;
    }
    Image& picture(Field field, const char* name, glm::vec2 at, glm::vec2 size, bool shown,
                   GameObject* parent) {
        auto& image = widget<Image>(w, name, at, size, parent);
        image.picture = name;
        image.gameObject().setActive(shown);
        if (field) ui.*field = image.gameObject().handle();
        return image;
    }
    Text& label(const char* name, const std::string& shown, glm::vec2 at, GameObject* parent,
                glm::vec2 size = {420, 36}) {
        return text(w, name, shown, at, size, parent);
    }
    // A button named after the menu handler it calls.
    Button& onMenu(const char* name, const char* caption, glm::vec2 at, GameObject* parent,
                   void (MainMenuUI::*handler)(), glm::vec2 size = kWide) {
        return button(w, name, caption, at, size, parent,
                      [m = menu, handler] { ((*m).*handler)(); });
    }
    Button& onMenuStep(const char* name, const char* caption, glm::vec2 at, GameObject* parent,
                       void (MainMenuUI::*handler)(int), int value) {
        return button(w, name, caption, at, {90, 90}, parent,
                      [m = menu, handler, value] { ((*m).*handler)(value); });
    }
    // A purchase button, named after the wallet's handler and the price it passes.
    Button& price(const std::string& caption, int value, glm::vec2 at, GameObject* parent,
                  glm::vec2 size = kWide) {
        return button(w, "DeductCoin" + std::to_string(value), caption, at, size, parent,
                      [p = wallet, value] { p->DeductCoin(value); });
    }
};

void buildUpperPanel(Wiring& m) {
    GameObject& upper = m.group(&M::UpperPannel, "UpperPannel", true);
    const std::array<std::pair<const char*, MainMenuUI::TextRef MainMenuUI::*>, 3> counters = {
        {{"TotalCoins", &M::TotalCoins},
         {"TotalGrenades", &M::TotalGrenades},
         {"TotalHealth", &M::TotalHealth}}};
    const char* captions[] = {"Coins", "Grenades", "Health packs"};
    for (std::size_t i = 0; i < counters.size(); ++i) {
        const float x = 110.0f + static_cast<float>(i) * 230;
        m.label("counterLabel", captions[i], {x, 700}, &upper, {200, 24}).fontSize = 18;
        m.ui.*counters[i].second =
            handle(m.label(counters[i].first, "0", {x, 672}, &upper, {200, 30}));
    }
    m.ui.accountText = handle(m.label("accountText", "", {900, 684}, &upper, {420, 56}));
}

void buildMainPanel(Wiring& m) {
    GameObject& main = m.group(&M::MainmenuPanel, "MainmenuPanel", true);
    struct Entry {
        const char* name;
        const char* caption;
        void (MainMenuUI::*handler)();
    };
    const Entry entries[] = {
        {"ShopPan", "Shop", &M::ShopPan},
        {"InventoryPan", "Armory", &M::InventoryPan},
        {"SelectTeamPan", "Team", &M::SelectTeamPan},
        {"DailyBonusPan", "Daily bonus", &M::DailyBonusPan},
        {"EliteMissionPan", "Missions", &M::EliteMissionPan},
        {"btn_More_Fun", "More games", &M::btn_More_Fun},
        {"btn_rate_Now", "Rate us", &M::btn_rate_Now},
        {"btn_RemoveAds", "Remove ads", &M::btn_RemoveAds},
    };
    float y = 580;
    for (const Entry& e : entries) {
        m.onMenu(e.name, e.caption, {150, y}, &main, e.handler);
        y -= 68;
    }
    m.ui.PlayButton = m.onMenu("PlayButton", "Play", {640, 90}, &main, &M::btn_Play, {260, 80})
                          .gameObject()
                          .handle();
    m.onMenu("Exit", "Quit", {1200, 60}, &main, &M::Exit, {120, 50});
    const std::array<Field, 3> shown = {&M::MainMenuCharacter1, &M::MainMenuCharacter2,
                                        &M::MainMenuCharacter3};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "MainMenuCharacter" + std::to_string(i + 1);
        m.picture(shown[static_cast<std::size_t>(i)], name.c_str(), {640, 380}, {220, 320}, i == 0,
                  &main);
    }
}

void buildShop(Wiring& m) {
    GameObject& shop = m.group(&M::ShopPanel, "ShopPanel", false);
    m.onMenu("CoinPan", "Coins", {300, 600}, &shop, &M::CoinPan);
    m.onMenu("HealthPan", "Health", {540, 600}, &shop, &M::HealthPan);
    m.onMenu("GrenadePan", "Grenades", {780, 600}, &shop, &M::GrenadePan);
    m.onMenu("ShopBacktoMainMenuPan1", "Back", {1080, 600}, &shop, &M::ShopBacktoMainMenuPan1,
             {140, 56});

    GameObject& coins = m.group(&M::CoinPanel, "CoinPanel", true, &shop);
    const std::pair<int, const char*> packs[] = {
        {5000, "4.99"}, {10000, "9.99"}, {20000, "19.99"}, {150000, "149.99"}};
    float x = 160;
    for (auto [coin, cost] : packs) {
        button(m.w, "RechargeForCoin" + std::to_string(coin),
               std::to_string(coin) + " coins - " + cost, {x, 420}, kOffer, &coins,
               [p = m.wallet, coin = coin] { p->RechargeForCoin(coin); });
        x += 320;
    }

    // Both packs tabs sell 3, 7 and 10 for the same prices; no advertising service is attached,
    // so watching an ad records the request and says none is available.
    struct Tab {
        Field field;
        const char* name;
        const char* item;
        void (DeductionMoney::*ad)();
        const char* adName;
    };
    const Tab tabs[] = {
        {&M::HealthPanel, "HealthPanel", "health packs", &DeductionMoney::WatchAddforHealth,
         "WatchAddforHealth"},
        {&M::GrenadePanel, "GrenadePanel", "grenades", &DeductionMoney::WatchAddforGrendae,
         "WatchAddforGrendae"},
    };
    for (const Tab& t : tabs) {
        GameObject& tab = m.group(t.field, t.name, false, &shop);
        float px = 340;
        for (auto [cost, count] : {std::pair{5000, 3}, std::pair{7000, 7}, std::pair{10000, 10}}) {
            m.price(std::to_string(count) + " " + t.item + ": " + std::to_string(cost), cost,
                    {px, 420}, &tab, kOffer);
            px += 300;
        }
        button(m.w, t.adName, "Watch an ad", {640, 260}, kWide, &tab,
               [p = m.wallet, a = t.ad, u = m.menu] {
                   ((*p).*a)();
                   u->adnotavailable();
               });
    }
    button(m.w, "WatchAddforCoin", "Watch an ad", {640, 260}, kWide, &coins,
           [p = m.wallet, u = m.menu] {
               p->WatchAddforCoin();
               u->adnotavailable();
           });
}

void buildArmory(Wiring& m) {
    GameObject& inventory = m.group(&M::InventoryPanel, "InventoryPanel", false);
    m.onMenu("InventoryBacktoMainMenuPan1", "Back", {1080, 600}, &inventory,
             &M::InventoryBacktoMainMenuPan1, {140, 56});
    // The rental rows form the wallet's weapon-rental panel: shown with the inventory.
    GameObject& rental = panel(m.w, "GunPanel", true, &inventory);
    m.wallet->GunPanel = rental.handle();

    struct Row {
        const char* prefix;
        const char* caption;
        int price;
        Field buy, buybt, equipped, locked, unlocked;
        MainMenuUI::TextRef MainMenuUI::*validity;
    };
    const Row rows[] = {
        {"Pistol", "Pistol", 1000, &M::PistolBuy, &M::PistolBuybt, &M::PistolEquiped,
         &M::PistolLocked, &M::PistolUnLocked, &M::PistolEndTime},
        {"M416", "M416", 2000, &M::M416Buy, &M::M416Buybt, &M::M416Equiped, &M::M416Locked,
         &M::M416UnLocked, &M::M416EndTime},
        {"Mp5", "MP5", 4000, &M::Mp5Buy, &M::Mp5Buybt, &M::Mp5Equiped, &M::Mp5Locked,
         &M::Mp5UnLocked, &M::Mp5EndTime},
        {"Sniper", "Sniper", 6000, &M::SniperBuy, &M::SniperBuybt, &M::SniperEquiped,
         &M::SniperLocked, &M::SniperUnLocked, &M::SniperEndTime},
    };
    float y = 540;
    for (const Row& r : rows) {
        const std::string p = r.prefix;
        m.label((p + "Name").c_str(), r.caption, {90, y}, &rental, {140, 36});
        // Badges, rent button, extend button and the weapon carousel side by side, clear of each
        // other; the validity line sits under the buttons.
        m.picture(r.locked, (p + "Locked").c_str(), {185, y}, {50, 40}, true, &rental);
        m.picture(r.equipped, (p + "Equiped").c_str(), {245, y}, {50, 40}, true, &rental);
        m.picture(r.unlocked, (p + "UnLocked").c_str(), {185, y}, {50, 40}, false, &rental);
        m.price("Rent 1 day: " + std::to_string(r.price), r.price, {400, y}, &rental);
        GameObject& buy = panel(m.w, p + "Buy", false, &rental);
        m.ui.*r.buy = buy.handle();
        Button& again =
            m.price("Extend: " + std::to_string(r.price), r.price, {610, y}, &buy, {180, 56});
        again.gameObject().name = p + "Buybt";
        again.gameObject().setActive(false);
        m.ui.*r.buybt = again.gameObject().handle();
        m.ui.*r.validity =
            handle(m.label((p + "EndTime").c_str(), "", {400, y - 44}, &rental, {600, 28}));
        y -= 120;
    }

    // The weapon carousel.
    const std::array<std::pair<Field, Field>, 6> weapons = {{
        {&M::Ak47Gun, &M::Ak47InfoPanel},
        {&M::MachineGun, &M::MachineGunInfoPanel},
        {&M::PistolGun, &M::PistolInfoPanel},
        {&M::M416Gun, &M::M416InfoPanel},
        {&M::Mp5Gun, &M::Mp5InfoPanel},
        {&M::SniperGun, &M::SniperInfoPanel},
    }};
    const char* names[][3] = {{"Ak47Gun", "Ak47InfoPanel", "AK-47: steady all-rounder"},
                              {"MachineGun", "MachineGunInfoPanel", "Machine gun: long bursts"},
                              {"PistolGun", "PistolInfoPanel", "Pistol: light and quick"},
                              {"M416Gun", "M416InfoPanel", "M416: accurate rifle"},
                              {"Mp5Gun", "Mp5InfoPanel", "MP5: fast fire at close range"},
                              {"SniperGun", "SniperInfoPanel", "Sniper: one shot, far away"}};
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        m.picture(weapons[i].first, names[i][0], {1000, 420}, {300, 160}, i == 0, &inventory);
        Text& info = m.label(names[i][1], names[i][2], {1000, 250}, &inventory, {380, 36});
        info.gameObject().setActive(i == 0);
        m.ui.*weapons[i].second = info.gameObject().handle();
    }
    m.onMenuStep("BackwardPlaneCheck", "<", {770, 420}, &inventory, &M::BackwardPlaneCheck, 1);
    m.onMenuStep("ForwarePlaneCheck", ">", {1230, 420}, &inventory, &M::ForwarePlaneCheck, 1);
}

void buildTeam(Wiring& m) {
    GameObject& team = m.group(&M::SelectTeamPanel, "SelectTeamPanel", false);
    m.onMenu("ShopBacktoMainMenuPan1", "Back", {1080, 600}, &team, &M::ShopBacktoMainMenuPan1,
             {140, 56});
    const std::array<std::array<Field, 3>, 3> rows = {{
        {&M::Character1, &M::GreenHole1, &M::InfoPanel1},
        {&M::Character2, &M::GreenHole2, &M::InfoPanel2},
        {&M::Character3, &M::GreenHole3, &M::InfoPanel3},
    }};
    const char* infos[] = {"Scout: fast on his feet", "Ranger: keeps cool under fire",
                           "Heavy: takes the most hits"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string k = std::to_string(i + 1);
        m.picture(rows[i][0], ("Character" + k).c_str(), {640, 400}, {220, 320}, i == 0, &team);
        m.picture(rows[i][1], ("GreenHole" + k).c_str(), {640, 220}, {200, 30}, i == 0, &team);
        Text& info = m.label(("InfoPanel" + k).c_str(), infos[i], {1085, 400}, &team, {320, 36});
        info.gameObject().setActive(i == 0);
        m.ui.*rows[i][2] = info.gameObject().handle();
    }
    m.onMenuStep("BackwardCharacterCheck", "<", {420, 400}, &team, &M::BackwardCharacterCheck, 1);
    m.onMenuStep("ForwareCharacterCheck", ">", {860, 400}, &team, &M::ForwareCharacterCheck, 1);
    m.onMenu("CharacterSelect", "Choose", {640, 130}, &team, &M::CharacterSelect);
}

void buildBonus(Wiring& m) {
    GameObject& bonus = m.group(&M::DaiyBonusPanel, "DaiyBonusPanel", false);
    m.onMenu("ShopBacktoMainMenuPan1", "Back", {1080, 600}, &bonus, &M::ShopBacktoMainMenuPan1,
             {140, 56});
    auto& chest = m.w.createObject("DailyReward", &bonus).addComponent<DailyReward>();
    chest.MsToWait = kChestWaitMs;
    chest.ChestTimer = handle(m.label("ChestTimer", "", {640, 230}, &bonus, {300, 40}));
    chest.ChestButton = handle(button(m.w, "ChestButton", "Open the chest", {640, 400}, {220, 160},
                                      &bonus, [c = handle(chest)] { c->ChestClick(); }));
}

void buildMissions(Wiring& m) {
    GameObject& missions = m.group(&M::MissionsPanel, "MissionsPanel", false);
    struct Mode {
        Field field;
        const char* name;
        const char* title;
    };
    const Mode modes[] = {{&M::EliteMissionPanel, "EliteMissionPanel", "Elite Mission"},
                          {&M::RoyaleBattlePanel, "RoyaleBattlePanel", "Royale Battle"},
                          {&M::CombatFieldPanel, "CombatFieldPanel", "Combat Field"}};
    for (const Mode& mode : modes) {
        GameObject& p = m.group(mode.field, mode.name, false, &missions);
        m.label("title", mode.title, {640, 520}, &p).fontSize = 36;
        m.onMenu("btn_Play", "Select a level", {640, 360}, &p, &M::btn_Play, {300, 80});
        // Each mode panel carries the tabs to the others.
        m.onMenu("EliteMissionPan", "Elite Mission", {380, 600}, &p, &M::EliteMissionPan);
        m.onMenu("RoyaleBattlePan", "Royale Battle", {640, 600}, &p, &M::RoyaleBattlePan);
        m.onMenu("CombatFieldPan", "Combat Field", {900, 600}, &p, &M::CombatFieldPan);
    }
    // The Royale Battle panel gets no shared back button from the menu; it has its own.
    m.onMenu("ShopBacktoMainMenuPan1", "Back", {640, 200}, m.ui.RoyaleBattlePanel.get(),
             &M::ShopBacktoMainMenuPan1, {140, 56});
}

// The two challenge panels beside the mode panels: panel 1 opens whenever the missions panel
// appears, the tabs toggle them, and their play button leads to the level selection.
void buildChallenges(Wiring& m) {
    GameObject& missions = *m.ui.MissionsPanel;
    auto& panels = m.w.createObject("MissionLevelsInOutAnimations")
                       .addComponent<MissionLevelsInOutAnimations>();
    panels.MissionPanel = missions.handle();
    Handle<MissionLevelsInOutAnimations> p = handle(panels);
    struct Challenge {
        Handle<GameObject> MissionLevelsInOutAnimations::*frame;
        Handle<GameObject> MissionLevelsInOutAnimations::*content;
        const char* frameName;
        const char* contentName;
        const char* goal;
    };
    const Challenge challenges[] = {
        {&MissionLevelsInOutAnimations::Challenge, &MissionLevelsInOutAnimations::ChallengePanel,
         "Challenge", "ChallengePanel", "Win three levels in a row"},
        {&MissionLevelsInOutAnimations::Challenge1, &MissionLevelsInOutAnimations::ChallengePanel1,
         "Challenge1", "ChallengePanel1", "Win a level without a health pack"},
    };
    for (const Challenge& c : challenges) {
        GameObject& frame = m.w.createObject(c.frameName, &missions);
        frame.addComponent<Animator>();
        GameObject& content = m.w.createObject(c.contentName, &frame);
        content.setActive(false);
        m.label("challengeGoal", c.goal, {1085, 420}, &content, {330, 60});
        panels.*c.frame = frame.handle();
        panels.*c.content = content.handle();
    }
    button(m.w, "ChallengePan", "Challenge 1", {1010, 520}, {140, 50}, &missions,
           [p] { p->ChallengePan(); });
    button(m.w, "ChallengePan1", "Challenge 2", {1160, 520}, {140, 50}, &missions,
           [p] { p->ChallengePan1(); });
    panels.PlayeButton =
        m.onMenu("PlayeButton", "Play", {1085, 330}, &missions, &M::btn_Play, {200, 56})
            .gameObject()
            .handle();
}

void buildSettings(Wiring& m) {
    GameObject& settings = m.group(&M::settingPanel, "settingPanel", false);
    GameObject& tab = m.group(&M::settingTab, "settingTab", true, &settings);
    m.label("settingsTitle", "Settings", {640, 560}, &tab).fontSize = 36;
    m.onMenu("SoundOn", "Music on", {520, 460}, &tab, &M::SoundOn);
    m.onMenu("SoundOff", "Music off", {760, 460}, &tab, &M::SoundOff);
    m.onMenu("CustomizationOn", "Controls", {640, 380}, &tab, &M::CustomizationOn);
    m.onMenu("PasswordOn", "Change password", {640, 300}, &tab, &M::PasswordOn);
    m.onMenu("SetingBack", "Close", {640, 180}, &settings, &M::SetingBack);

    // The control layout editor fills this frame.
    GameObject& custom = m.group(&M::customizationPanel, "customizationPanel", false);
    controls::buildEditor(m.w, custom);
    m.label("customizationTitle", "Control layout", {640, 620}, &custom).fontSize = 30;
    m.onMenu("CustomizationSave", "Save", {640, 80}, &custom, &M::CustomizationSave);

    // Inside the settings, so closing them takes the popup away too.
    GameObject& popupObject = panel(m.w, "panelPassword", false, &settings);
    auto& popup = popupObject.addComponent<PopupPassword>();
    popup.settingTab = tab.handle();
    const std::array<std::tuple<const char*, const char*, Handle<InputField> PopupPassword::*>, 3>
        fields = {{
            {"oldPassword", "old password", &PopupPassword::oldPassword},
            {"newPassword1", "new password", &PopupPassword::newPassword1},
            {"newPassword2", "new password again", &PopupPassword::newPassword2},
        }};
    float y = 480;
    for (auto [name, hint, field] : fields) {
        auto& f = widget<InputField>(m.w, name, {640, y}, {420, 52}, &popupObject);
        f.password = true;
        f.placeholder = hint;
        popup.*field = handle(f);
        y -= 70;
    }
    Handle<PopupPassword> p = handle(popup);
    // Above the settings' own Close button, which stays shown under the popup.
    button(m.w, "Change", "Change", {540, 265}, {180, 56}, &popupObject, [p] { p->Change(); });
    button(m.w, "Back", "Back", {740, 265}, {180, 56}, &popupObject, [p] { p->Back(); });
    m.ui.panelPassword = p;
}

void buildNotices(Wiring& m) {
    // The panels stay up behind a notice: a shade covers them.
    GameObject& info = m.group(&M::iInfoPanel, "iInfoPanel", false);
    shade(m.w, "iInfoShade", info);
    m.label("infoText", "Rent weapons in the armory, open the chest every day, win missions.",
            {640, 400}, &info, {900, 40});
    m.onMenu("iInfoPanOff", "Close", {640, 280}, &info, &M::iInfoPanOff);

    const std::array<std::tuple<Field, const char*, const char*>, 5> notices = {{
        {&M::ADSNotAvailable, "ADSNotAvailable", "No ad is available right now."},
        {&M::InternetNotConnected, "InternetNotConnected", "No internet connection."},
        {&M::ThousandCoinsGets, "ThousandCoinsGets", "You got 1000 coins!"},
        {&M::OneHealthGets, "OneHealthGets", "You got a health pack!"},
        {&M::OneGrenadeGets, "OneGrenadeGets", "You got a grenade!"},
    }};
    for (auto [field, name, message] : notices) {
        GameObject& n = m.group(field, name, false);
        shade(m.w, "noticeShade", n);
        m.label("noticeText", message, {640, 420}, &n, {700, 40});
    }
    m.ui.Backbt =
        m.onMenu("Backbt", "OK", {640, 320}, nullptr, &M::backOffromPanel).gameObject().handle();
    m.ui.Backbt->setActive(false);
}

// The 3D preview's turntable: it spins slowly by itself and follows the player's swipes, and the
// fan on it keeps spinning. Both live under the preview camera, so they rest while it is hidden.
void buildPreview(World& w, GameObject& camera) {
    GameObject& holder = w.createObject("ModelHolder", &camera);
    holder.addComponent<CameraRotator>().speedRotator = 20;
    auto& fan = w.createObject("Fan", &holder).addComponent<WheelMover>();
    fan.Z = true;
}

void build(World& w) {
    ensureBanner(w);
    w.createObject("EventSystem").addComponent<EventSystem>();
    // The menu's object comes first: its first frame must run before the consent panel's.
    auto& ui = w.createObject("MainMenuUI").addComponent<MainMenuUI>();
    ui.BtnClickClip = "click";
    auto& wallet = w.createObject("DeductionMoney").addComponent<DeductionMoney>();
    Wiring m{w, ui, handle(ui), handle(wallet)};

    ui.Watch3DoBjectsCamera = w.createObject("Watch3DoBjectsCamera").handle();
    buildPreview(w, *ui.Watch3DoBjectsCamera);
    GameObject& music = w.createObject("Music");
    auto& song = music.addComponent<AudioSource>();
    song.clip = "menu_music";
    song.loop = song.playOnAwake = true;
    ui.Music = music.handle();
    ui.GunTrackPad = m.picture(nullptr, "GunTrackPad", {1000, 420}, {360, 260}, false, nullptr)
                         .gameObject()
                         .handle();

    buildUpperPanel(m);
    buildMainPanel(m);
    buildShop(m);
    wallet.GrenadesPanel = ui.GrenadePanel;
    wallet.HealthPanel = ui.HealthPanel;
    buildArmory(m);
    buildTeam(m);
    buildBonus(m);
    buildMissions(m);
    buildChallenges(m);
    buildSettings(m);

    // Buttons the menu shows and hides by the panel in front.
    ui.SettingButton =
        m.onMenu("SettingButton", "Settings", {1210, 690}, nullptr, &M::SettingOn, {130, 44})
            .gameObject()
            .handle();
    ui.iInfoButton = m.onMenu("iInfoButton", "i", {1240, 630}, nullptr, &M::iInfoPanOn, {60, 60})
                         .gameObject()
                         .handle();
    ui.BackBTForMainMenu = m.onMenu("BackBTForMainMenu", "Back", {80, 620}, nullptr,
                                    &M::ShopBacktoMainMenuPan1, {120, 50})
                               .gameObject()
                               .handle();
    ui.BackBTForMainMenu1 = m.onMenu("BackBTForMainMenu1", "Back", {80, 560}, nullptr,
                                     &M::InventoryBacktoMainMenuPan1, {120, 50})
                                .gameObject()
                                .handle();
    ui.BackBTForMainMenu1->setActive(false);

    buildNotices(m);

    auto& policy = w.createObject("PrivacyPolicy").addComponent<PrivacyPolicy>();
    GameObject& consent = panel(w, "PrivacyPolicyPan", false);
    // Covers the whole screen, so nothing of the menu takes presses until the player accepts.
    widget<Image>(w, "consentShade", {640, 360}, {1280, 720}, &consent).color = {0, 0, 0, 0.6f};
    widget<Image>(w, "consentBackground", {640, 360}, {900, 420}, &consent).color = {0.1f, 0.1f,
                                                                                     0.15f, 0.95f};
    text(w, "consentText", "Please read and accept our privacy policy to play.", {640, 430},
         {800, 40}, &consent);
    Handle<PrivacyPolicy> pp = handle(policy);
    button(w, "btn_Accept", "Accept", {520, 280}, kWide, &consent, [pp] { pp->btn_Accept(); });
    button(w, "btn_Policy", "Privacy policy", {760, 280}, kWide, &consent,
           [pp] { pp->btn_Policy(); });
    policy.PrivacyPolicyPan = consent.handle();
}

}  // namespace

void registerMainMenuScene() { SceneRegistry::add("MainMenu", build); }
