#include "scenes/game_play_scene.h"

#include <string>
#include <tuple>

#include "controls/auto_fire_btn.h"
#include "controls/control_layout.h"
#include "controls/key_press_paused.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/deduction_money.h"
#include "economy/score_script.h"
#include "economy/statistics.h"
#include "kits/fps_controller.h"
#include "kits/grenade_weapon.h"
#include "kits/gun.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "kits/touch_stick.h"
#include "levels/game_manager.h"
#include "levels/level_catalog.h"
#include "levels/level_content.h"
#include "levels/level_manager.h"
#include "levels/mission_setup.h"
#include "levels/mission_ui.h"
#include "levels/play_voice.h"
#include "levels/textoffscript.h"
#include "levels/textscript.h"
#include "levels/tutorial.h"
#include "levels/tutorial_input.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "scenes/scene_building.h"

namespace {

using namespace engine;
using namespace scene_building;
using TextHandle = Handle<Text>;

struct GunSlot {
    const char* name;
    const char* label;
    float damage;
    float fireInterval;
    bool always;  // the basic rifle needs no rental
};
constexpr GunSlot kGuns[] = {
    {"AK47", "AK-47", 25, 0.15f, true},        {"PistolGun", "Pistol", 20, 0.25f, false},
    {"M416Gun", "M416", 30, 0.12f, false},     {"Mp5Gun", "MP5", 18, 0.08f, false},
    {"SniperGun", "Sniper", 120, 1.0f, false},
};

// The player, its eye and its weapons; returns the player object.
GameObject& buildPlayer(World& w, GameManager& gm, LevelManager& lm) {
    GameObject& player = w.createObject("Player");
    player.tag = "Player";
    player.transform().setPosition({0, 1, 0});
    player.addComponent<CharacterController>();
    GameObject& eye = w.createObject("cam", &player);
    eye.transform().localPosition = {0, 0.6f, 0};
    lm.cam = handle(eye.addComponent<Camera>());
    lm.Player = player.handle();

    auto& move = player.addComponent<kits::FpsController>();
    move.eye = eye.handle();
    auto& health = player.addComponent<kits::PlayerHealth>();
    health.healthPackCount = [] { return SaveStore::getInt(save_keys::kGiveHealth); };
    health.spendHealthPack = &DeductionMoney::useHealthPack;
    health.onHealthLow.add([] { GameManager::instance->GameOver(); });

    auto& weapons = player.addComponent<kits::PlayerWeapons>();
    weapons.eye = eye.handle();
    for (const GunSlot& g : kGuns) {
        auto& gun = w.createObject(g.name, &eye).addComponent<kits::Gun>();
        gun.displayName = g.label;
        gun.damage = g.damage;
        gun.fireInterval = g.fireInterval;
        gun.haveWeapon = g.always;
        weapons.guns.push_back(handle(gun));
    }
    gm.PistolGun = w.findIncludingHidden("PistolGun")->handle();
    gm.M416Gun = w.findIncludingHidden("M416Gun")->handle();
    gm.Mp5Gun = w.findIncludingHidden("Mp5Gun")->handle();
    gm.SniperGun = w.findIncludingHidden("SniperGun")->handle();
    auto& grenade = w.createObject("Grenade", &eye).addComponent<kits::GrenadeWeapon>();
    grenade.displayName = "Grenade";
    weapons.grenade = handle(grenade);
    gm.Grenade = grenade.gameObject().handle();
    weapons.onShotHit.add([] { Statistics::instance->TotalBullets(); });
    weapons.onGrenadeThrown.add([] {
        DeductionMoney::grenadeThrown();
        Statistics::instance->TotalGrenades();
    });
    return player;
}

// The controls no kit button stands for yet, shown at their homes; then every one of the eleven
// gets its loader. The auto-fire switch starts hidden and off; keys 7, 8, 9 and 0 set the speed.
void buildLiveControls(World& w, GameObject& hud) {
    for (const char* name :
         {"Zoom", "GunPickup", "GunDrop", "Movement", "Reload", "Run", "Crouch"}) {
        const controls::ControlHome& home = controls::home(name);
        auto& pad = widget<Image>(w, name, home.at, home.size, &hud);
        pad.picture = home.caption;
        pad.color = {0.3f, 0.35f, 0.4f, 0.75f};  // the level stays visible through the pads
    }
    hud.findChild("Movement")->addComponent<kits::TouchStick>();
    controls::addLoaders(hud);
    auto& autoFire = widget<Toggle>(w, "autoFire", {1150, 570}, {160, 48}, &hud);
    autoFire.label = "Auto fire";
    autoFire.isOn = true;
    w.createObject("AutoFireBtn").addComponent<AutoFireBtn>().autoFire = handle(autoFire);
    w.createObject("KeyPressPaused").addComponent<KeyPressPaused>();
}

// Each counter of Statistics is shown on the HUD, the complete panel and the game-over panel.
struct CounterTexts {
    const char* caption;
    TextHandle Statistics::*onHud;
    const char* hudName;
    TextHandle Statistics::*onComplete;
    const char* completeName;
    TextHandle Statistics::*onOver;
    const char* overName;
};
constexpr CounterTexts kCounters[] = {
    {"Kills", &Statistics::KilledEnemies, "KilledEnemies", &Statistics::KilledEnemies1,
     "KilledEnemies1", &Statistics::KilledEnemies2, "KilledEnemies2"},
    {"Score", &Statistics::LevellScore, "LevellScore", &Statistics::LevellScore1, "LevellScore1",
     &Statistics::LevellScore2, "LevellScore2"},
    {"Coins", &Statistics::scores, "scores", &Statistics::scores1, "scores1", &Statistics::scores2,
     "scores2"},
    {"Hits", &Statistics::BulletCount1, "BulletCount1", &Statistics::BulletCount2, "BulletCount2",
     &Statistics::BulletCount3, "BulletCount3"},
    {"Grenades", &Statistics::GrenadeCount1, "GrenadeCount1", &Statistics::GrenadeCount2,
     "GrenadeCount2", &Statistics::GrenadeCount3, "GrenadeCount3"},
};

void counterTexts(World& w, Statistics& stats, GameObject& hud, GameObject& complete,
                  GameObject& over) {
    float row = 0;
    for (const CounterTexts& c : kCounters) {
        // On the HUD a captioned column under the hit points, clear of the level view.
        text(w, std::string(c.caption) + "HudCaption", c.caption, {70, 630 - row}, {110, 28}, &hud);
        stats.*c.onHud = handle(text(w, c.hudName, "0", {165, 630 - row}, {80, 28}, &hud));
        for (auto [panel, field, name] : {std::tuple{&complete, c.onComplete, c.completeName},
                                          std::tuple{&over, c.onOver, c.overName}}) {
            text(w, std::string(c.caption) + "Caption", c.caption, {540, 460 - row}, {200, 30},
                 panel);
            stats.*field = handle(text(w, name, "0", {700, 460 - row}, {160, 30}, panel));
        }
        row += 30;
    }
}

void buildPanels(World& w, GameManager& gm, Statistics& stats, ScoreScript& score,
                 LevelContent& contentTemplate, kits::PlayerHealth& health,
                 kits::PlayerWeapons& weapons) {
    Handle<GameManager> g = handle(gm);
    Handle<kits::PlayerWeapons> pw = handle(weapons);
    Handle<kits::PlayerHealth> ph = handle(health);
    Handle<kits::FpsController> mover =
        handle(weapons.gameObject().getComponent<kits::FpsController>());

    GameObject& hud = panel(w, "pnGamePlay", true);
    gm.pnGamePlay = hud.handle();
    button(w, "Fire", "Fire", {1150, 150}, {150, 150}, &hud, [pw] { pw->Fire(); });
    button(w, "Gernade", "Grenade", {990, 90}, {120, 90}, &hud, [pw] { pw->Gernade(); });
    button(w, "GunChange", "Gun", {1150, 320}, {120, 80}, &hud, [pw] { pw->GunChange(); });
    button(w, "Jump", "Jump", {990, 220}, {120, 90}, &hud, [mover] { mover->Jump(); });
    button(w, "HealthPack", "+Health", {110, 330}, {140, 80}, &hud, [ph] { ph->HealthPack(); });
    buildLiveControls(w, hud);
    button(w, "btn_pause", "II", {1235, 675}, {70, 60}, &hud, [g] { g->btn_pause(); });
    button(w, "SettingOn", "Settings", {1130, 675}, {120, 60}, &hud, [g] { g->SettingOn(); });
    button(w, "LevelSkip", "Skip", {1010, 675}, {100, 60}, &hud, [g] { g->LevelSkip(); });
    health.hitPointsText = handle(text(w, "hitPointsText", "100", {90, 680}, {140, 36}, &hud));
    health.healthPackText = handle(text(w, "healthPackText", "0", {110, 270}, {140, 30}, &hud));
    weapons.weaponText = handle(text(w, "weaponText", "", {1150, 400}, {200, 30}, &hud));
    gm.TotalGrenadeLeft = handle(text(w, "TotalGrenadeLeft", "0", {990, 30}, {120, 30}, &hud));
    contentTemplate.finalEnemyShowText =
        handle(text(w, "finalEnemyShowText", "0/0", {640, 690}, {200, 36}, &hud));
    score.textScore = handle(text(w, "textScore", "0", {860, 690}, {160, 36}, &hud));
    contentTemplate.coinText = handle(text(w, "coinText", "0", {860, 650}, {160, 30}, &hud));
    for (int i = 1; i <= 3; ++i) {
        auto& reward =
            widget<Image>(w, "scoreobjects" + std::to_string(i), {640, 560}, {120, 60}, &hud);
        reward.picture = "reward" + std::to_string(i);
        reward.gameObject().setActive(false);
        score.scoreobjects.push_back(reward.gameObject().handle());
    }
    for (int i = 1; i <= 2; ++i) {
        auto& reward =
            widget<Image>(w, "rewardObjects" + std::to_string(i), {640, 500}, {120, 60}, &hud);
        reward.picture = "bounty" + std::to_string(i);
        reward.gameObject().setActive(false);
        contentTemplate.rewardObjects.push_back(reward.gameObject().handle());
    }

    GameObject& pause = panel(w, "pnPause", false);
    shade(w, "pauseShade", pause);
    gm.pnPause = pause.handle();
    text(w, "pauseTitle", "Paused", {640, 520}, {300, 50}, &pause);
    button(w, "btn_resume", "Resume", {640, 420}, {240, 60}, &pause, [g] { g->btn_resume(); });
    button(w, "btn_Replay", "Replay", {640, 340}, {240, 60}, &pause, [g] { g->btn_Replay(); });
    button(w, "btn_MainMenu", "Main menu", {640, 260}, {240, 60}, &pause,
           [g] { g->btn_MainMenu(); });

    GameObject& settings = panel(w, "settingPanel", false);
    shade(w, "settingsShade", settings);
    gm.settingPanel = settings.handle();
    button(w, "SoundOn", "Sound on", {540, 420}, {180, 60}, &settings, [g] { g->SoundOn(); });
    button(w, "SoundOff", "Sound off", {740, 420}, {180, 60}, &settings, [g] { g->SoundOff(); });
    button(w, "CustomizationOn", "Controls", {640, 340}, {240, 60}, &settings,
           [g] { g->CustomizationOn(); });
    button(w, "SetingBack", "Back", {640, 260}, {240, 60}, &settings, [g] { g->SetingBack(); });

    GameObject& custom = panel(w, "customizationPanel", false);
    gm.customizationPanel = custom.handle();
    controls::buildEditor(w, custom);
    button(w, "CustomizationSave", "Save", {640, 120}, {240, 60}, &custom,
           [g] { g->CustomizationSave(); });

    GameObject& complete = panel(w, "pnLevelComplete", false);
    shade(w, "completeShade", complete);
    gm.pnLevelComplete = complete.handle();
    gm.levelComp = text(w, "levelComp", "Level Complete", {640, 580}, {500, 60}, &complete)
                       .gameObject()
                       .handle();
    auto& gameComp = text(w, "GameComp", "Game Complete", {640, 580}, {500, 60}, &complete);
    gameComp.gameObject().setActive(false);
    gm.GameComp = gameComp.gameObject().handle();
    GameObject& next = w.createObject("nextButton", &complete);
    gm.nextButton = next.handle();
    button(w, "btn_Next", "Next", {840, 150}, {200, 60}, &next, [g] { g->btn_Next(); });
    button(w, "btn_Replay", "Replay", {640, 150}, {200, 60}, &complete, [g] { g->btn_Replay(); });
    button(w, "btn_MainMenu", "Main menu", {440, 150}, {200, 60}, &complete,
           [g] { g->btn_MainMenu(); });
    button(w, "btn_moreFun", "More fun", {640, 70}, {200, 50}, &complete,
           [g] { g->btn_moreFun(); });

    GameObject& over = panel(w, "pnGameOver", false);
    shade(w, "overShade", over);
    gm.pnGameOver = over.handle();
    text(w, "gameOverTitle", "Mission Failed", {640, 580}, {500, 60}, &over);
    button(w, "btn_Replay", "Replay", {740, 150}, {200, 60}, &over, [g] { g->btn_Replay(); });
    button(w, "btn_MainMenu", "Main menu", {540, 150}, {200, 60}, &over,
           [g] { g->btn_MainMenu(); });

    counterTexts(w, stats, hud, complete, over);

    GameObject& ads = panel(w, "AdsNotAvailable", false);
    shade(w, "adsShade", ads);
    gm.AdsNotAvailable = ads.handle();
    text(w, "adsText", "No connection: try again later", {640, 400}, {500, 50}, &ads);
    button(w, "AdsNotAvai", "OK", {640, 320}, {160, 60}, &ads, [g] { g->AdsNotAvai(); });
}

// Level one's tutorial lives in that level's content, so it runs there only. Each hint names the
// control whose use ends it.
void buildTutorial(World& w, GameObject& hud, GameObject& levelOne) {
    GameObject& holder = w.createObject("Tutorial", &levelOne);
    auto& tutorial = holder.addComponent<Tutorial>();
    holder.addComponent<TutorialInput>().tutorial = handle(tutorial);
    struct Hint {
        const char* text;
        const char* control;  // the HUD button that does the step; none for the two axes
        void (Tutorial::*step)();
    };
    const Hint hints[] = {
        {"Move with the joystick or WASD", nullptr, &Tutorial::CharacterMove},
        {"Swipe to look around", nullptr, &Tutorial::CharacterRotate},
        {"Press Jump to climb over cover", "Jump", &Tutorial::PickUpCar},
        {"Press Gun to change your weapon", "GunChange", &Tutorial::GunAimSet},
        {"Press Fire to shoot", "Fire", &Tutorial::ShootFire},
        {"Press +Health to heal", "HealthPack", &Tutorial::PlayerHealth},
        {"Press Briefing to read your mission", "btnOpenBriefing", &Tutorial::MissionHelp},
        {"Close the briefing", "btnCloseBriefing", &Tutorial::MissionKey},
        {"Enemies show on the radar: throw a grenade at them", "Gernade", &Tutorial::Radar},
    };
    Handle<Tutorial> t = handle(tutorial);
    for (std::size_t i = 0; i < std::size(hints); ++i) {
        auto& hint = text(w, "tutorials" + std::to_string(i + 1), hints[i].text, {640, 610},
                          {700, 40}, &hud);
        hint.gameObject().setActive(false);
        tutorial.tutorials.push_back(hint.gameObject().handle());
        if (!hints[i].control) continue;
        GameObject* control = w.findIncludingHidden(hints[i].control);
        control->getComponent<Button>()->onClick.add([t, step = hints[i].step] {
            if (t) (*t.*step)();
        });
    }
}

// Each level's objective, with the HUD pieces the missions use: the countdown, the carried bomb,
// the briefing, the blood overlay, the level's title, a goal picture and the radio voice.
void buildMissions(World& w, LevelManager& lm) {
    GameObject& hud = *w.findIncludingHidden("pnGamePlay");
    GameObject& timerPanel = w.createObject("timerPanel", &hud);
    timerPanel.setActive(false);
    auto& txtTimer = text(w, "txtTimer", "", {440, 690}, {160, 36}, &timerPanel);
    auto& carried = widget<Image>(w, "_Time_Bomb", {440, 640}, {80, 50}, &hud);
    carried.picture = "time_bomb";
    carried.gameObject().setActive(false);

    auto& briefing = w.createObject("MissionUI").addComponent<MissionUI>();
    GameObject& panelMission = panel(w, "panelMission", false);
    briefing.panelMission = panelMission.handle();
    widget<Image>(w, "briefingBackdrop", {640, 360}, {760, 420}, &panelMission).picture =
        "briefing";
    auto& briefingText = text(w, "briefingText", "", {640, 420}, {700, 160}, &panelMission);
    Handle<MissionUI> ui = handle(briefing);
    button(w, "btnCloseBriefing", "Close", {640, 220}, {200, 60}, &panelMission,
           [ui] { ui->btnCloseBriefing(); });
    button(w, "btnOpenBriefing", "Briefing", {110, 450}, {140, 60}, &hud,
           [ui] { ui->btnOpenBriefing(); });

    auto& blood = widget<Image>(w, "pnBlood", {640, 360}, {1280, 720});
    blood.picture = "blood";
    blood.color = {0.6f, 0, 0, 0.5f};
    blood.raycastTarget = false;
    blood.gameObject().setActive(false);

    auto& title = text(w, "txt", "", {640, 420}, {700, 60}, &hud);
    title.fontSize = 40;
    w.createObject("textoffscript").addComponent<textoffscript>().txt = title.gameObject().handle();
    GameObject& goal = w.createObject("parent", &hud);
    auto& goalText = text(w, "txtimage", "", {640, 360}, {700, 40}, &goal);
    auto& goalTimer = goal.addComponent<textscript>();
    goalTimer.txtimage = goalText.gameObject().handle();
    goalTimer.parent = goal.handle();
    goalTimer.timew8 = 4;

    auto& voice = w.createObject("PlayVoice").addComponent<PlayVoice>();
    Handle<GameObject> PlayVoice::*lines[] = {&PlayVoice::Sound1, &PlayVoice::Sound2,
                                              &PlayVoice::Sound3};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        GameObject& line = w.createObject("Sound" + std::to_string(i + 1), &voice.gameObject());
        line.setActive(false);
        auto& audio = line.addComponent<AudioSource>();
        audio.clip = "radio" + std::to_string(i + 1);
        audio.playOnAwake = true;
        voice.*lines[i] = line.handle();
    }
    voice.waitForSound1 = 1;
    voice.waitForSound2 = 3;
    voice.waitForSound3 = 4;

    for (std::size_t i = 0; i < lm.Levels.size(); ++i) {
        auto& setup = lm.Levels[i]->addComponent<MissionSetup>();
        setup.plan = lm.Levels[i]->getComponent<LevelContent>()->plan;
        setup.btnWeapon = w.findIncludingHidden("pnGamePlay/Fire")->handle();
        setup.moveJoystick = w.findIncludingHidden("pnGamePlay/Movement")->handle();
        setup.txtTimer = handle(txtTimer);
        setup.pnBlood = blood.gameObject().handle();
        setup.carriedBomb = carried.gameObject().handle();
        setup.briefingText = handle(briefingText);
        setup.titleText = handle(title);
        setup.goalText = handle(goalText);
    }
    buildTutorial(w, hud, *lm.Levels.front());
}

void build(World& w, const std::shared_ptr<const LevelCatalog>& catalog) {
    w.createObject("EventSystem").addComponent<EventSystem>();
    auto& gm = w.createObject("GameManager").addComponent<GameManager>();
    auto& lm = w.createObject("LevelManager").addComponent<LevelManager>();
    gm.levelManager = handle(lm);
    auto& stats = w.createObject("Statistics").addComponent<Statistics>();
    auto& score = w.createObject("ScoreScript").addComponent<ScoreScript>();

    auto& music = w.createObject("Music").addComponent<AudioSource>();
    music.clip = "level_music";
    music.loop = true;
    music.playOnAwake = true;
    gm.Music = music.gameObject().handle();

    GameObject& player = buildPlayer(w, gm, lm);
    // What every level's content shares: the HUD texts and reward objects, and the player.
    LevelContent shared;
    shared.player = player.handle();
    buildPanels(w, gm, stats, score, shared, *player.getComponent<kits::PlayerHealth>(),
                *player.getComponent<kits::PlayerWeapons>());

    for (std::size_t i = 0; i < catalog->levels.size(); ++i) {
        std::string n = std::to_string(i + 1);
        const LevelPlan& plan = catalog->levels[i];
        GameObject& spawn = w.createObject("playerSpawns" + n);
        spawn.transform().setPosition(plan.spawnPosition);
        spawn.transform().setEulerAngles({0, plan.spawnYaw, 0});
        lm.playerSpawns.push_back(spawn.handle());

        GameObject& level = w.createObject("Levels" + n);
        level.setActive(false);
        auto& content = level.addComponent<LevelContent>(shared);
        // The catalog outlives every scene built from it.
        content.plan = std::shared_ptr<const LevelPlan>(catalog, &plan);
        lm.Levels.push_back(level.handle());
    }
    buildMissions(w, lm);
}

}  // namespace

void registerGamePlayScene() { registerGamePlayScene(shippedLevels()); }

void registerGamePlayScene(std::shared_ptr<const LevelCatalog> catalog) {
    SceneRegistry::add("GamePlay", [catalog](World& w) { build(w, catalog); });
}
