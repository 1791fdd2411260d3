#pragma once
// The main menu's controller: switches its panels, refreshes the wallet counters and the armory
// every frame, opens the missions panel a finished level asked for, and leads into the levels.
// Screen state is only which objects are shown; nothing here is saved but through others.
#include <string>

#include "account/popup_password.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/services/audio.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

class MainMenuUI : public engine::Component {
  public:
    using Object = engine::Handle<engine::GameObject>;
    using TextRef = engine::Handle<engine::Text>;

    // The menu of the current scene, from its first frame on.
    static engine::Handle<MainMenuUI> instance;
    // Carousel positions (weapons 1-6, characters 1-3); kept for the whole run, across loads of
    // the menu.
    static int numbers;
    static int numbers1;

    // Panels.
    Object MainmenuPanel, UpperPannel;
    Object ShopPanel, CoinPanel, HealthPanel, GrenadePanel;
    Object InventoryPanel, GunTrackPad;
    Object SelectTeamPanel, DaiyBonusPanel;
    Object MissionsPanel, EliteMissionPanel, RoyaleBattlePanel, CombatFieldPanel;
    Object settingPanel, settingTab, customizationPanel, Music;
    engine::Handle<PopupPassword> panelPassword;
    Object iInfoPanel, iInfoButton;
    Object BackBTForMainMenu, BackBTForMainMenu1, SettingButton, PlayButton;
    // Notices and their close button.
    Object ADSNotAvailable, InternetNotConnected, ThousandCoinsGets, OneHealthGets, OneGrenadeGets,
        Backbt;
    // The pay link shown when no browser opened it; Escape closes it first.
    Object PayLinkPanel;
    // Renders the menu's 3D models; hidden while an overlay needs the screen.
    Object Watch3DoBjectsCamera;
    TextRef TotalCoins, TotalGrenades, TotalHealth, accountText;
    // The settings' sound volume as the player reads it, and the settings' sound buttons: the
    // one that would change nothing (music on while it plays, louder at full) is dimmed.
    TextRef VolumeLevel;
    engine::Handle<engine::Button> soundOnButton, soundOffButton, volumeUpButton, volumeDownButton;
    std::string BtnClickClip;

    // Armory rows: pistol, M416, MP5, sniper rifle.
    Object PistolBuy, PistolBuybt, PistolEquiped, PistolLocked, PistolUnLocked;
    Object M416Buy, M416Buybt, M416Equiped, M416Locked, M416UnLocked;
    Object Mp5Buy, Mp5Buybt, Mp5Equiped, Mp5Locked, Mp5UnLocked;
    Object SniperBuy, SniperBuybt, SniperEquiped, SniperLocked, SniperUnLocked;
    TextRef PistolEndTime, M416EndTime, Mp5EndTime, SniperEndTime;

    // Weapon carousel, positions 1 to 6.
    Object Ak47Gun, Ak47InfoPanel, MachineGun, MachineGunInfoPanel, PistolGun, PistolInfoPanel;
    Object M416Gun, M416InfoPanel, Mp5Gun, Mp5InfoPanel, SniperGun, SniperInfoPanel;
    // Character carousel, positions 1 to 3, and the main panel's character display.
    Object Character1, Character2, Character3;
    Object GreenHole1, GreenHole2, GreenHole3;
    Object InfoPanel1, InfoPanel2, InfoPanel3;
    Object MainMenuCharacter1, MainMenuCharacter2, MainMenuCharacter3;

    void start() override;
    void update() override;

    void PlaySound();

    // Scene and application.
    void btn_Play();
    void btn_RemoveAds();
    void btn_More_Fun();
    void btn_rate_Now();
    void Exit();

    // Panels.
    void ShopPan();
    void CoinPan();
    void HealthPan();
    void GrenadePan();
    void InventoryPan();
    void SelectTeamPan();
    void DailyBonusPan();
    void EliteMissionPan();
    void RoyaleBattlePan();
    void CombatFieldPan();
    void ShopBacktoMainMenuPan1();
    void InventoryBacktoMainMenuPan1();
    void BacktoMainMenuPan1();
    // The main panel comes back after 2 seconds; each call waits on its own.
    void BacktoMainMenuPan();
    void iInfoPanOn();
    void iInfoPanOff();

    // Settings.
    void SettingOn();
    void SetingBack();
    void SoundOn();
    void SoundOff();
    // One step louder / quieter, saved at once; music and effects follow.
    void VolumeUp();
    void VolumeDown();
    void CustomizationOn();
    void CustomizationSave();
    void PasswordOn();
    void PasswordOff();

    // Notices.
    void adnotavailable();
    void Thousndcoin();
    void OneHEALTH();
    void OneGrenade();
    void InternetnotAVAIL();
    void backOffromPanel();

    // Carousels; `value` is the step set on the button.
    void ForwarePlaneCheck(int value);
    void BackwardPlaneCheck(int value);
    void ForwareCharacterCheck(int value);
    void BackwardCharacterCheck(int value);
    void CharacterSelect();

  private:
    void showWeapon();
    void showCharacter();
    // Shows the main panel's display of the character at `position` (from 1) only.
    void showChosenCharacter(int position);
    void openRequestedMode();
    void refreshButtons();
    void refreshSoundButtons();
    void closeTopPanel();
    engine::Routine backLater();

    engine::Handle<engine::AudioSource> srcBtnClick;
    // 1 while the settings are open and were opened from the main panel.
    int num = 0;
};
