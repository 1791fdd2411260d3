#pragma once
// The controller of a level in play: its panels, how it ends (the first of GameOver and
// LevelComplete decides), the progress rules at its end, and the ways out of it. Every frame it
// hands the rented weapons and the grenade count to the player's kit.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

class LevelManager;

class GameManager : public engine::Component {
  public:
    static engine::Handle<GameManager> instance;

    engine::Handle<engine::GameObject> pnLevelComplete, pnGamePlay, pnGameOver, pnPause;
    engine::Handle<engine::GameObject> nextButton;
    // "Next level": shown on a won level that has a next level in its mode.
    engine::Handle<engine::GameObject> nextLevelButton;
    engine::Handle<LevelManager> levelManager;
    bool isCompleted = false;
    bool isOver = false;
    engine::Handle<engine::GameObject> settingPanel, customizationPanel;
    engine::Handle<engine::GameObject> Music;
    engine::Handle<engine::GameObject> levelComp, GameComp;
    engine::Handle<engine::GameObject> PistolGun, M416Gun, Mp5Gun, SniperGun;
    engine::Handle<engine::GameObject> Grenade;
    engine::Handle<engine::GameObject> AdsNotAvailable;
    // The notice's line: why the skip was not granted.
    engine::Handle<engine::Text> AdsNotAvailableText;
    engine::Handle<engine::Text> TotalGrenadeLeft;
    // The mission briefing, one of the panels that lie over the level.
    engine::Handle<engine::GameObject> briefingPanel;

    void awake() override;
    void start() override;
    void update() override;

    void GameOver();
    void LevelComplete();

    void btn_Next();
    // Plays the next level of the same mode at once; after a mode's last level it is Next.
    void btn_NextLevel();
    void btn_MainMenu();
    void btn_Replay();
    void btn_pause();
    void btn_resume();
    void btn_moreFun();
    void SettingOn();
    void SetingBack();
    void SoundOn();
    void SoundOff();
    void CustomizationOn();
    void CustomizationSave();
    // A skip is paid for by watching a video. No video service is attached, so with a network
    // the request is recorded and the notice says that no skip is offered; without one it says
    // there is no connection. Either way the level goes on.
    void LevelSkip();
    void AdsNotAvai();
    // One panel lies over the level at a time: opening one closes the notice and the briefing,
    // and the end of a level closes everything but its own panel.
    void closeOverlays();
    // Escape: closes the panel on top (control layout, settings, notice, briefing, pause), or
    // pauses a level in play. The end-of-level panels stay.
    void closeTopPanel();

    // The length of the level list: the progress bound.
    int levelCount() const;

  private:
    void handOverWeapons();
    void closeEverything();
    void showCoins();
    engine::Routine completion();
    engine::Routine mainMenuLater();
};
