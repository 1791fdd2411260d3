/*
 * Runs a level from its first frame to the change of scene. Each frame it copies rentals and the
 * grenade count from the save store to the weapons, while the button handlers switch panels and
 * the clock's time scale together. `GameOver()` and `LevelComplete()` each set their own flag and
 * then look at the other's, so the first to come decides the ending. The waits in the routines run
 * on game time, so the clock must be running when they start.
 */
#include "levels/game_manager.h"

#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/statistics.h"
#include "kits/weapon.h"
#include "levels/level_manager.h"
#include "levels/preferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/settings.h"

engine::Handle<GameManager> GameManager::instance;

namespace {

constexpr const char* kNoConnection = "No connection: try again later";
constexpr const char* kNoSkipVideo = "No skip video in this version: clear the level to go on";

// An unset handle is skipped, so a scene may leave out panels it does not have.
void show(const engine::Handle<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

bool shown(const engine::Handle<engine::GameObject>& o) { return o && o->activeSelf(); }

}  // namespace

void GameManager::awake() { instance = engine::handle(*this); }

void GameManager::start() {
    // A lost level leaves the clock at 0 and a won one leaves the audio paused. Replay and the
    // next-level buttons do not undo that, so the new level does it here.
    world().clock().setTimeScale(1);
    world().platform().audioPaused = false;
    if (!levelManager) levelManager = engine::handle(world().findObjectOfType<LevelManager>());
}

// Needs `levelManager`, either assigned beforehand or found by `start()`.
int GameManager::levelCount() const { return static_cast<int>(levelManager->Levels.size()); }

void GameManager::update() {
    handOverWeapons();
    int grenades = SaveStore::getInt(save_keys::kGrenade);
    // A count below zero is written back as 0, so that the store, the weapon and the text agree.
    if (grenades <= 0) {
        grenades = 0;
        SaveStore::setInt(save_keys::kGrenade, 0);
    }
    if (Grenade)
        if (auto* w = Grenade->getComponent<kits::Weapon>()) w->ammo = grenades;
    if (TotalGrenadeLeft) TotalGrenadeLeft->text = std::to_string(grenades);
}

void GameManager::handOverWeapons() {
    // Paired by index with `kRentals`, so both must keep the same order, and a longer `kRentals`
    // needs more guns here or the loop reads past the end.
    const engine::Handle<engine::GameObject>* guns[] = {&PistolGun, &M416Gun, &Mp5Gun, &SniperGun};
    float now = static_cast<float>(world().services().wallClock->unixTime());
    for (std::size_t i = 0; i < save_keys::kRentals.size(); ++i) {
        const auto& keys = save_keys::kRentals[i];
        // A rental counts while its end time lies ahead and its flag is 1; one of the two is not
        // enough.
        if (SaveStore::getFloat(keys.endTime) > now && SaveStore::getInt(keys.flag) == 1)
            if (*guns[i])
                if (auto* w = (*guns[i])->getComponent<kits::Weapon>()) w->haveWeapon = true;
    }
}

void GameManager::GameOver() {
    if (isOver) return;
    // Set even when the level is already won. The test below then returns before the clock or a
    // panel is touched, and the win stands.
    isOver = true;
    engine::Log::info("Game Over Fun");
    if (isCompleted) return;
    world().clock().setTimeScale(0);
    closeEverything();
    showCoins();
    show(pnGameOver, true);
    show(pnGamePlay, false);
}

void GameManager::LevelComplete() {
    if (isCompleted) return;
    isCompleted = true;
    engine::Log::info("Level Complete Fun");
    // After a loss the flag is set but no routine starts, so no progress is recorded.
    if (isOver) return;
    startRoutine(completion());
}

engine::Routine GameManager::completion() {
    engine::Log::info("Level Complete");
    int count = levelCount();
    // Progress is recorded before the first wait, so leaving during the two seconds below does not
    // lose it.
    progress::completeLevel(count);
    closeEverything();
    showCoins();
    show(pnGamePlay, false);
    show(pnLevelComplete, true);
    const int level = Preferences::Instance().Level();
    show(nextLevelButton, progress::hasNextInMode(level, count));
    // With 30 levels, level 30 ends the whole game: `GameComp` replaces `levelComp` and there is
    // no next button.
    if (level >= count) {
        show(nextButton, false);
        show(GameComp, true);
        show(levelComp, false);
    }
    // The clock is not stopped here as it is in `GameOver()`: at time scale 0 this wait would not
    // end and the sound would play on.
    co_await engine::WaitForSeconds{2};
    world().platform().audioPaused = true;
}

void GameManager::btn_Next() {
    progress::nextLevel(levelCount());
    world().loadScene("MainMenu");
}

void GameManager::btn_NextLevel() {
    // When the mode has no further level, `btn_Next()` does its own step of the progress and goes
    // to the menu.
    if (progress::nextLevelInMode(levelCount()))
        world().loadScene("LoadingScene");
    else
        btn_Next();
}

void GameManager::btn_MainMenu() {
    // Must precede the routine: from a paused or lost level the clock stands at 0 and the half
    // second would not pass.
    world().clock().setTimeScale(1);
    startRoutine(mainMenuLater());
}

engine::Routine GameManager::mainMenuLater() {
    co_await engine::WaitForSeconds{0.5};
    world().loadScene("MainMenu");
}

void GameManager::btn_Replay() { world().loadScene("LoadingScene"); }

void GameManager::btn_pause() {
    closeOverlays();
    world().clock().setTimeScale(0);
    show(pnGamePlay, false);
    show(pnPause, true);
}

void GameManager::btn_resume() {
    world().clock().setTimeScale(1);
    show(pnGamePlay, true);
    show(pnPause, false);
}

// The same page as the main menu's More games.
void GameManager::btn_moreFun() {
    const std::string& page = engine::Settings::current().maker_page;
    if (!page.empty()) world().services().browser->open(page);
}

void GameManager::SettingOn() {
    closeOverlays();
    world().clock().setTimeScale(0);
    show(settingPanel, true);
}

void GameManager::SetingBack() {
    world().clock().setTimeScale(1);
    show(settingPanel, false);
    show(customizationPanel, false);
}

void GameManager::SoundOn() { show(Music, true); }
void GameManager::SoundOff() { show(Music, false); }

void GameManager::CustomizationOn() {
    show(settingPanel, false);
    show(customizationPanel, true);
}

void GameManager::CustomizationSave() {
    show(settingPanel, true);
    show(customizationPanel, false);
}

void GameManager::LevelSkip() {
    const bool online =
        world().services().reachability->state() != engine::NetworkReachability::NotReachable;
    if (online) SaveStore::setInt(save_keys::kSkipLevel, 1);
    // A pressed button that changes nothing on screen reads as a broken one.
    if (AdsNotAvailableText) AdsNotAvailableText->text = online ? kNoSkipVideo : kNoConnection;
    closeOverlays();
    show(AdsNotAvailable, true);
}

void GameManager::AdsNotAvai() { show(AdsNotAvailable, false); }

void GameManager::closeOverlays() {
    show(AdsNotAvailable, false);
    show(briefingPanel, false);
}

void GameManager::closeEverything() {
    closeOverlays();
    show(pnPause, false);
    show(settingPanel, false);
    show(customizationPanel, false);
}

// The last kill's coins are paid after its statistics were counted: the end panels show the
// balance as it is now, as the HUD and the menu do.
void GameManager::showCoins() {
    if (Statistics* stats = Statistics::instance.get()) stats->CoinScore();
}

void GameManager::closeTopPanel() {
    if (isOver || isCompleted) return;
    // Tested from the top down, one panel per press. From the control layout the first press
    // returns to the settings and the second closes them and starts the clock again.
    if (shown(customizationPanel)) return CustomizationSave();
    if (shown(settingPanel)) return SetingBack();
    if (shown(AdsNotAvailable)) return AdsNotAvai();
    if (shown(briefingPanel)) return show(briefingPanel, false);
    if (shown(pnPause)) return btn_resume();
    if (shown(pnGamePlay)) btn_pause();
}
