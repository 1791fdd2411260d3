/*
 * Builds the play scene and registers the function that does so for a given world. The build runs
 * in a fixed order: managers first, then the player, whose components the panel handlers need,
 * then the panels, which also fill a shared content template. That template is copied into one
 * object per catalog level, and the missions are attached to those level objects last. The parts
 * find each other through handles, and button handlers keep copies of these handles, so a click is
 * passed on to the game manager, the weapons, the movement or the health component.
 */
#include "scenes/game_play_scene.h"

#include <string>
#include <tuple>
#include <utility>

#include "controls/auto_fire_btn.h"
#include "controls/control_layout.h"
#include "controls/key_press_paused.h"
#include "controls/pause_key.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/deduction_money.h"
#include "economy/score_script.h"
#include "economy/statistics.h"
#include "kits/control_keys.h"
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
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/services/audio.h"
#include "platform/services/settings.h"
#include "platform/ui/rendering.h"
#include "platform/ui/ui_layout.h"
#include "scenes/look_settings_wiring.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;
using TextHandle = Handle<Text>;

// One row describes one gun object under the eye. The name is also the last part of the path by
// which buildPlayer finds the object again for GameManager, so renaming a row means changing that
// path too.
struct GunSlot {
    const char* name;
    const char* label;
    float damage;
    float fireInterval;
    bool always;  // the basic rifle needs no rental
};
// The row order becomes the order of PlayerWeapons::guns. Damage divided by interval compares the
// rows: 25 / 0.15 is about 167 for AK47, 20 / 0.25 is 80 for PistolGun, 250 for M416Gun, 225 for
// Mp5Gun and 120 for SniperGun.
constexpr GunSlot kGuns[] = {
    {"AK47", "AK-47", 25, 0.15f, true},        {"PistolGun", "Pistol", 20, 0.25f, false},
    {"M416Gun", "M416", 30, 0.12f, false},     {"Mp5Gun", "MP5", 18, 0.08f, false},
    {"SniperGun", "Sniper", 120, 1.0f, false},
};

constexpr float kRewardPopUpSeconds = 1.5f;

// The player, its eye and its weapons; returns the player object.
GameObject& buildPlayer(SceneWiring& ui, GameManager& gm, LevelManager& lm) {
    World& w = ui.world();
    GameObject& player = w.createObject("Player");
    player.tag = "Player";
    player.transform().setPosition({0, 1, 0});
    player.addComponent<CharacterController>();
    GameObject& eye = w.createObject("cam", &player);
    // This is relative to the player, who stands at height 1, so with an unscaled player the eye
    // starts at height 1.6 and follows the body from there.
    eye.transform().localPosition = {0, 0.6f, 0};
    lm.cam = handle(eye.addComponent<Camera>());
    lm.Player = player.handle();

    auto& move = player.addComponent<kits::FpsController>();
    move.eye = eye.handle();
    auto& health = player.addComponent<kits::PlayerHealth>();
    // The count is read from the save store on each call instead of being copied here, so
    // PlayerHealth sees a change in the stored number without any further wiring.
    health.healthPackCount = [] { return SaveStore::getInt(save_keys::kGiveHealth); };
    health.spendHealthPack = &DeductionMoney::useHealthPack;
    // The instance is looked up when the event fires, not when the scene is built, so the handler
    // depends on a GameManager being in place at that later moment.
    health.onHealthLow.add([] { GameManager::instance->GameOver(); });

    auto& weapons = player.addComponent<kits::PlayerWeapons>();
    weapons.eye = eye.handle();
    for (const GunSlot& g : kGuns) {
        auto& gun = w.createObject(g.name, &eye).addComponent<kits::Gun>();
        gun.displayName = g.label;
        gun.damage = g.damage;
        gun.fireInterval = g.fireInterval;
        // The two flags start as opposites: AK47 is owned and cannot be dropped, while the other
        // four start unowned and droppable. The player therefore has a gun from the first moment
        // and keeps it.
        gun.haveWeapon = g.always;
        gun.droppable = !g.always;
        // The conversion to std::string matters: comparing two const char* values with == would
        // compare addresses, not letters.
        if (std::string(g.name) == "SniperGun") {
            gun.scope = true;
            gun.zoomFieldOfView = 15;
            // Capacity and loaded rounds are set together so that the gun starts full at 5 of 5.
            // Changing magazineSize alone would leave rounds at whatever Gun starts with.
            gun.magazineSize = gun.rounds = 5;
        }
        weapons.guns.push_back(handle(gun));
    }
    // The paths follow the parent chain made above, gun under cam under Player, so these lookups
    // have to come after the loop that creates the guns. AK47 gets no handle here because it needs
    // no rental.
    gm.PistolGun = ui.ref<GameObject>("Player/cam/PistolGun");
    gm.M416Gun = ui.ref<GameObject>("Player/cam/M416Gun");
    gm.Mp5Gun = ui.ref<GameObject>("Player/cam/Mp5Gun");
    gm.SniperGun = ui.ref<GameObject>("Player/cam/SniperGun");
    // The grenade hangs under the eye like the guns but goes into its own field instead of the
    // guns list, so code that walks the list does not meet it.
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

// The Move pad walks the player; every one of the eleven controls gets its loader. The auto-fire
// switch starts hidden and off; keys 7, 8, 9 and 0 set the speed.
void wireLiveControls(SceneWiring& ui, GameObject& hud) {
    ui.object("pnGamePlay/Movement").addComponent<kits::TouchStick>();
    controls::addLoaders(ui, hud.name);
    World& w = ui.world();
    w.createObject("AutoFireBtn").addComponent<AutoFireBtn>().autoFire =
        ui.ref<Toggle>("pnGamePlay/autoFire");
    w.createObject("KeyPressPaused").addComponent<KeyPressPaused>();
    w.createObject("PauseKey").addComponent<PauseKey>();
}

// Each counter of Statistics is shown on the HUD, the complete panel and the game-over panel.
struct CounterTexts {
    // These are pointers to members: they name a field of Statistics without needing an object,
    // which lets the table be constexpr. wireCounters later applies them to the Statistics it is
    // given.
    TextHandle Statistics::*onHud;
    const char* hudName;
    TextHandle Statistics::*onComplete;
    const char* completeName;
    TextHandle Statistics::*onOver;
    const char* overName;
};
// Mind the numbering when adding a row. In the first three rows the HUD text has no digit and the
// panels use 1 and 2; in the bullet and grenade rows the HUD already has 1, so the complete panel
// uses 2 and the game-over panel 3.
constexpr CounterTexts kCounters[] = {
    {&Statistics::KilledEnemies, "KilledEnemies", &Statistics::KilledEnemies1, "KilledEnemies1",
     &Statistics::KilledEnemies2, "KilledEnemies2"},
    {&Statistics::LevellScore, "LevellScore", &Statistics::LevellScore1, "LevellScore1",
     &Statistics::LevellScore2, "LevellScore2"},
    {&Statistics::scores, "scores", &Statistics::scores1, "scores1", &Statistics::scores2,
     "scores2"},
    {&Statistics::BulletCount1, "BulletCount1", &Statistics::BulletCount2, "BulletCount2",
     &Statistics::BulletCount3, "BulletCount3"},
    {&Statistics::GrenadeCount1, "GrenadeCount1", &Statistics::GrenadeCount2, "GrenadeCount2",
     &Statistics::GrenadeCount3, "GrenadeCount3"},
};

// The play screen draws these values itself over the view, each once and named (the health bar,
// the gun and its rounds, the tally, the mission line). The texts stay in the scene, written by
// the game and read by scripts, but are not painted: two bare numbers for one value would leave
// the player guessing which is which.
constexpr const char* kDrawnOverTheView[] = {
    "hitPointsText",      "healthPackText", "weaponText", "TotalGrenadeLeft",
    "finalEnemyShowText", "textScore",      "coinText",   "timerPanel/txtTimer",
    "KilledEnemies",      "LevellScore",    "scores",     "BulletCount1",
    "GrenadeCount1",
};

void wireCounters(SceneWiring& ui, Statistics& stats) {
    for (const CounterTexts& c : kCounters) {
        // The member access binds tighter than .*, so this reads as stats.*(c.onHud). For the
        // first row it stores the text at pnGamePlay/KilledEnemies in stats.KilledEnemies. Five
        // rows with three columns fill 15 handles.
        stats.*c.onHud = ui.ref<Text>(std::string("pnGamePlay/") + c.hudName);
        stats.*c.onComplete = ui.ref<Text>(std::string("pnLevelComplete/") + c.completeName);
        stats.*c.onOver = ui.ref<Text>(std::string("pnGameOver/") + c.overName);
    }
    // Just the Text component is switched off, while its object and the handles to it stay, so the
    // game can go on writing the values. The names are relative to pnGamePlay, which is why the
    // timer's text is listed with its parent panel.
    for (const char* name : kDrawnOverTheView)
        ui.get<Text>(std::string("pnGamePlay/") + name).setEnabled(false);
}

// Connects the panels to the components that act on them. The weapons object must also carry the
// FpsController, because the movement handle and the look settings are both taken from it.
// contentTemplate is filled in here and belongs to no level yet.
void wirePanels(SceneWiring& ui, GameManager& gm, Statistics& stats, ScoreScript& score,
                LevelContent& contentTemplate, kits::PlayerHealth& health,
                kits::PlayerWeapons& weapons) {
    // The handlers below run after this function has returned, so they capture these handles by
    // value. Capturing the local variables by reference would leave the handlers pointing at a
    // finished stack frame.
    Handle<GameManager> g = handle(gm);
    Handle<kits::PlayerWeapons> pw = handle(weapons);
    Handle<kits::PlayerHealth> ph = handle(health);
    Handle<kits::FpsController> mover =
        handle(weapons.gameObject().getComponent<kits::FpsController>());

    GameObject& hud = ui.buildThrough("pnGamePlay");
    gm.pnGamePlay = ui.ref<GameObject>("pnGamePlay");
    // Held, the fire button holds f, so it keeps firing as the key does; a short press that no
    // finger held (a click from a script) fires once.
    Button& fire = *ui.object("pnGamePlay/Fire").getComponent<Button>();
    fire.holdsKey = "f";
    ui.onClick("pnGamePlay/Fire", [pw, b = handle(fire)] {
        if (!b->heldByPointer()) pw->Fire();
    });
    ui.onClick("pnGamePlay/Gernade", [pw] { pw->Gernade(); });
    ui.onClick("pnGamePlay/GunChange", [pw] { pw->GunChange(); });
    ui.onClick("pnGamePlay/Jump", [mover] { mover->Jump(); });
    ui.onClick("pnGamePlay/HealthPack", [ph] { ph->HealthPack(); });
    // These six are pictures in the layout: each gets a button of its own size to press.
    auto pressable = [&ui](const char* path, std::function<void()> handler) {
        // A button that is already there is kept and merely gains the handler. A new one takes the
        // picture's size, because the Widget default of 160 by 48 would make the pressable area
        // differ from what the player sees.
        GameObject& o = ui.object(path);
        auto* button = o.getComponent<Button>();
        if (!button) {
            button = &o.addComponent<Button>();
            if (auto* picture = o.getComponent<Image>()) button->size = picture->size;
            button->raycastTarget = true;
        }
        button->onClick.add(std::move(handler));
    };
    pressable("pnGamePlay/Zoom", [pw] { pw->Zoom(); });
    pressable("pnGamePlay/Reload", [pw] { pw->Reload(); });
    pressable("pnGamePlay/GunPickup", [pw] { pw->GunPickup(); });
    pressable("pnGamePlay/GunDrop", [pw] { pw->GunDrop(); });
    pressable("pnGamePlay/Run", [mover] { mover->Run(); });
    pressable("pnGamePlay/Crouch", [mover] { mover->Crouch(); });
    // A key does what its control does, and only while the control is shown.
    auto& keys = weapons.gameObject().addComponent<kits::ControlKeys>();
    // Each name serves twice: as the control's name in the binding and as the end of its path
    // under pnGamePlay. The names must therefore match the layout's object names letter for
    // letter, including the spelling Gernade.
    for (const char* control : {"Fire", "Zoom", "GunChange", "GunPickup", "GunDrop", "Jump",
                                "Movement", "Reload", "Run", "Crouch", "Gernade", "HealthPack"})
        keys.bind(control, ui.ref<GameObject>(std::string("pnGamePlay/") + control));
    wireLiveControls(ui, hud);
    ui.onClick("pnGamePlay/btn_pause", [g] { g->btn_pause(); });
    ui.onClick("pnGamePlay/SettingOn", [g] { g->SettingOn(); });
    ui.onClick("pnGamePlay/LevelSkip", [g] { g->LevelSkip(); });
    health.hitPointsText = ui.ref<Text>("pnGamePlay/hitPointsText");
    health.healthPackText = ui.ref<Text>("pnGamePlay/healthPackText");
    weapons.weaponText = ui.ref<Text>("pnGamePlay/weaponText");
    gm.TotalGrenadeLeft = ui.ref<Text>("pnGamePlay/TotalGrenadeLeft");
    // This goes into the template, not into a level. build copies the template into each level's
    // content after wirePanels returns, so a handle set on it later than that would reach no
    // level.
    contentTemplate.finalEnemyShowText = ui.ref<Text>("pnGamePlay/finalEnemyShowText");
    score.textScore = ui.ref<Text>("pnGamePlay/textScore");
    contentTemplate.coinText = ui.ref<Text>("pnGamePlay/coinText");
    for (int i = 1; i <= 3; ++i)
        score.scoreobjects.push_back(
            ui.ref<GameObject>("pnGamePlay/scoreobjects" + std::to_string(i)));
    for (int i = 1; i <= 2; ++i)
        contentTemplate.rewardObjects.push_back(
            ui.ref<GameObject>("pnGamePlay/rewardObjects" + std::to_string(i)));
    // A kill's reward picture is a pop-up: it goes again a moment after it was shown.
    for (const auto& [name, count] : {std::pair{"scoreobjects", 3}, std::pair{"rewardObjects", 2}})
        for (int i = 1; i <= count; ++i) {
            // The counts 3 and 2 repeat those of the two loops above, so a further picture needs
            // both places changed. The component sits on the very object it is told to time, hence
            // the handle to itself.
            GameObject& shown = ui.object(std::string("pnGamePlay/") + name + std::to_string(i));
            auto& popUp = shown.addComponent<textscript>();
            popUp.txtimage = shown.handle();
            popUp.timew8 = kRewardPopUpSeconds;
        }

    // The control layout editor fills its panel under the panel's own buttons.
    ui.onMade("customizationPanel", [&ui](GameObject& custom) {
        controls::buildEditor(ui.world(), custom, *shippedLayout("GamePlay"));
    });
    ui.buildThrough("AdsNotAvailable");
    gm.pnPause = ui.ref<GameObject>("pnPause");
    ui.onClick("pnPause/btn_resume", [g] { g->btn_resume(); });
    ui.onClick("pnPause/btn_Replay", [g] { g->btn_Replay(); });
    ui.onClick("pnPause/btn_MainMenu", [g] { g->btn_MainMenu(); });

    gm.settingPanel = ui.ref<GameObject>("settingPanel");
    ui.onClick("settingPanel/SoundOn", [g] { g->SoundOn(); });
    ui.onClick("settingPanel/SoundOff", [g] { g->SoundOff(); });
    ui.onClick("settingPanel/CustomizationOn", [g] { g->CustomizationOn(); });
    ui.onClick("settingPanel/SetingBack", [g] { g->SetingBack(); });
    wireLookSettings(ui, "settingPanel",
                     handle(*weapons.gameObject().getComponent<kits::FpsController>()));

    gm.customizationPanel = ui.ref<GameObject>("customizationPanel");
    ui.onClick("customizationPanel/CustomizationSave", [g] { g->CustomizationSave(); });

    gm.pnLevelComplete = ui.ref<GameObject>("pnLevelComplete");
    gm.levelComp = ui.ref<GameObject>("pnLevelComplete/levelComp");
    gm.GameComp = ui.ref<GameObject>("pnLevelComplete/GameComp");
    gm.nextButton = ui.ref<GameObject>("pnLevelComplete/nextButton");
    ui.onClick("pnLevelComplete/nextButton/btn_Next", [g] { g->btn_Next(); });
    gm.nextLevelButton = ui.ref<GameObject>("pnLevelComplete/nextLevelButton");
    ui.onClick("pnLevelComplete/nextLevelButton/btn_NextLevel", [g] { g->btn_NextLevel(); });
    ui.onClick("pnLevelComplete/btn_Replay", [g] { g->btn_Replay(); });
    ui.onClick("pnLevelComplete/btn_MainMenu", [g] { g->btn_MainMenu(); });
    ui.onClick("pnLevelComplete/btn_moreFun", [g] { g->btn_moreFun(); });
    offerPageButton(ui, "pnLevelComplete/btn_moreFun", engine::Settings::current().maker_page);

    gm.pnGameOver = ui.ref<GameObject>("pnGameOver");
    ui.onClick("pnGameOver/btn_Replay", [g] { g->btn_Replay(); });
    ui.onClick("pnGameOver/btn_MainMenu", [g] { g->btn_MainMenu(); });

    wireCounters(ui, stats);

    gm.AdsNotAvailable = ui.ref<GameObject>("AdsNotAvailable");
    gm.AdsNotAvailableText = ui.ref<Text>("AdsNotAvailable/adsText");
    ui.onClick("AdsNotAvailable/AdsNotAvai", [g] { g->AdsNotAvai(); });
}

// Level one's tutorial lives in that level's content, so it runs there only. Each hint names the
// control whose use ends it.
void wireTutorial(SceneWiring& ui, GameObject& levelOne) {
    // As a child of the level object, the holder is active in the hierarchy only while that level
    // is, and build leaves the levels switched off.
    GameObject& holder = ui.world().createObject("Tutorial", &levelOne);
    auto& tutorial = holder.addComponent<Tutorial>();
    holder.addComponent<TutorialInput>().tutorial = handle(tutorial);
    struct Hint {
        const char* control;  // the button that does the step; none for the two axes
        void (Tutorial::*step)();
    };
    // The position in this table chooses the picture: row i goes with tutorials(i + 1), so Jump,
    // the third row, goes with tutorials3. Inserting or moving a row shifts the pictures of the
    // rows after it.
    const Hint hints[] = {
        {nullptr, &Tutorial::CharacterMove},
        {nullptr, &Tutorial::CharacterRotate},
        {"pnGamePlay/Jump", &Tutorial::PickUpCar},
        {"pnGamePlay/GunChange", &Tutorial::GunAimSet},
        {"pnGamePlay/Fire", &Tutorial::ShootFire},
        {"pnGamePlay/HealthPack", &Tutorial::PlayerHealth},
        {"pnGamePlay/btnOpenBriefing", &Tutorial::MissionHelp},
        {"panelMission/btnCloseBriefing", &Tutorial::MissionKey},
        {"pnGamePlay/Gernade", &Tutorial::Radar},
    };
    Handle<Tutorial> t = handle(tutorial);
    for (std::size_t i = 0; i < std::size(hints); ++i) {
        tutorial.tutorials.push_back(
            ui.ref<GameObject>("pnGamePlay/tutorials" + std::to_string(i + 1)));
        // The skip comes after the picture was added. Were it placed before, the two axis hints
        // would leave no entry, and the list would hold seven pictures with Jump's at index 0
        // instead of 2.
        if (!hints[i].control) continue;
        ui.onClick(hints[i].control, [t, step = hints[i].step] {
            // The button belongs to the HUD and the tutorial to level one's content, so the handle
            // is tested in case the tutorial is gone when the click comes. The step is a pointer
            // to a member function, called on the object behind the handle.
            if (t) (*t.*step)();
        });
    }
}

// Each level's objective, with the HUD pieces the missions use: the countdown, the carried bomb,
// the briefing, the blood overlay, the level's title, a goal picture and the radio voice.
void wireMissions(SceneWiring& ui, GameManager& gm, LevelManager& lm) {
    World& w = ui.world();
    auto& briefing = w.createObject("MissionUI").addComponent<MissionUI>();
    ui.buildThrough("pnBlood");
    briefing.panelMission = ui.ref<GameObject>("panelMission");
    Handle<MissionUI> mission = handle(briefing);
    ui.onClick("panelMission/btnCloseBriefing", [mission] { mission->btnCloseBriefing(); });
    Handle<GameManager> g = handle(gm);
    gm.briefingPanel = briefing.panelMission;
    ui.onClick("pnGamePlay/btnOpenBriefing", [mission, g] {
        // GameManager holds the briefing panel as well, so the overlays are closed first and the
        // briefing opened second. In the reverse order the panel just opened could be closed
        // again.
        g->closeOverlays();
        mission->btnOpenBriefing();
    });

    w.createObject("textoffscript").addComponent<textoffscript>().txt =
        ui.ref<GameObject>("pnGamePlay/txt");
    GameObject& goal = ui.object("pnGamePlay/parent");
    auto& goalTimer = goal.addComponent<textscript>();
    goalTimer.txtimage = ui.ref<GameObject>("pnGamePlay/parent/txtimage");
    goalTimer.parent = goal.handle();
    goalTimer.timew8 = 4;

    auto& voice = w.createObject("PlayVoice").addComponent<PlayVoice>();
    Handle<GameObject> PlayVoice::*lines[] = {&PlayVoice::Sound1, &PlayVoice::Sound2,
                                              &PlayVoice::Sound3};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        GameObject& line = w.createObject("Sound" + std::to_string(i + 1), &voice.gameObject());
        // The line's object is switched off before it receives a source with playOnAwake, so
        // building the scene does not start the voice. Switching the object on is then what plays
        // it.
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
        // The LevelContent pointer is used without a test, so each object in lm.Levels must
        // already carry one with its plan set. The plan is the part that differs between levels;
        // the handles below point at the same HUD objects for all of them.
        setup.plan = lm.Levels[i]->getComponent<LevelContent>()->plan;
        setup.btnWeapon = ui.ref<GameObject>("pnGamePlay/Fire");
        setup.moveJoystick = ui.ref<GameObject>("pnGamePlay/Movement");
        setup.txtTimer = ui.ref<Text>("pnGamePlay/timerPanel/txtTimer");
        setup.pnBlood = ui.ref<GameObject>("pnBlood");
        setup.carriedBomb = ui.ref<GameObject>("pnGamePlay/_Time_Bomb");
        setup.briefingText = ui.ref<Text>("panelMission/briefingText");
        setup.titleText = ui.ref<Text>("pnGamePlay/txt");
        setup.goalText = ui.ref<Text>("pnGamePlay/parent/txtimage");
    }
    // front() requires at least one level, so the catalog must not be empty.
    wireTutorial(ui, *lm.Levels.front());
}

void build(World& w, const std::shared_ptr<const LevelCatalog>& catalog,
           const std::shared_ptr<const UiLayout>& layout) {
    SceneWiring ui(w, "GamePlay", layout);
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

    GameObject& player = buildPlayer(ui, gm, lm);
    // What every level's content shares: the HUD texts and reward objects, and the player.
    LevelContent shared;
    shared.player = player.handle();
    // The components are dereferenced directly, which relies on buildPlayer having added both to
    // the player. The call must also stay ahead of the level loop, which copies what it puts into
    // shared.
    wirePanels(ui, gm, stats, score, shared, *player.getComponent<kits::PlayerHealth>(),
               *player.getComponent<kits::PlayerWeapons>());

    for (std::size_t i = 0; i < catalog->levels.size(); ++i) {
        // Names count from 1 and the vectors from 0: index 0 gives playerSpawns1 and Levels1. Both
        // vectors grow by one in each pass, so lm.playerSpawns[i] belongs to lm.Levels[i].
        std::string n = std::to_string(i + 1);
        // This refers to an element inside the catalog's own vector. The shared pointer made from
        // it below points at that element but shares ownership of the whole catalog, so no plan is
        // copied and the element lives as long as some level's content uses it.
        const LevelPlan& plan = catalog->levels[i];
        GameObject& spawn = w.createObject("playerSpawns" + n);
        spawn.transform().setPosition(plan.spawnPosition);
        spawn.transform().setEulerAngles({0, plan.spawnYaw, 0});
        lm.playerSpawns.push_back(spawn.handle());

        GameObject& level = w.createObject("Levels" + n);
        level.setActive(false);
        // Constructing from shared gives each level its own copy of the handles, so the levels
        // refer to the same HUD texts, reward objects and player.
        auto& content = level.addComponent<LevelContent>(shared);
        // The catalog outlives every scene built from it.
        content.plan = std::shared_ptr<const LevelPlan>(catalog, &plan);
        lm.Levels.push_back(level.handle());
    }
    wireMissions(ui, gm, lm);
    ui.finish();
}

}  // namespace

void registerGamePlayScene() { registerGamePlayScene(shippedLevels()); }

// Takes the catalog to build from, so a caller can supply other levels than the shipped ones while
// the layout stays the shipped one.
void registerGamePlayScene(std::shared_ptr<const LevelCatalog> catalog) {
    // The catalog is moved into the stored function, and the layout is fetched once, at
    // registration. Each run of the function makes new objects in the world it is given but reads
    // the same shared, constant data.
    SceneRegistry::add(
        "GamePlay", [catalog = std::move(catalog), layout = shippedLayout("GamePlay")](World& w) {
            build(w, catalog, layout);
        });
}
