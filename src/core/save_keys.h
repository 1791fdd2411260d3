#pragma once
// Every key the game keeps in SaveStore. Components use these names, never their own literals.
#include <array>
#include <string>
#include <string_view>

namespace save_keys {

// Wallet (ints unless noted).
inline constexpr std::string_view kScore = "score";
// Text: this device's id, which the game server binds the coin orders it buys to.
inline constexpr std::string_view kDeviceId = "deviceId";
inline constexpr std::string_view kGrenade = "grenade";
inline constexpr std::string_view kGiveHealth = "GiveHealth";
// Weapon rentals: an int flag (1 once rented) and a float end time in Unix seconds. The M416's
// keys are spelt with 1-4-6.
inline constexpr std::string_view kPistol = "Pistol";
inline constexpr std::string_view kPistolTime = "PistolTime";
inline constexpr std::string_view kM146 = "M146";
inline constexpr std::string_view kM146Time = "M146Time";
inline constexpr std::string_view kMp5 = "Mp5";
inline constexpr std::string_view kMp5Time = "Mp5Time";
inline constexpr std::string_view kSniper = "Sniper";
inline constexpr std::string_view kSniperTime = "SniperTime";
// Advertisement-reward request flags.
inline constexpr std::string_view kWatchaddCoin = "WatchaddCoin";
inline constexpr std::string_view kWatchaddHealth = "WatchaddHealth";
inline constexpr std::string_view kWatchaddGrenade = "WatchaddGrenade";

struct RentalKeys {
    std::string_view flag;
    std::string_view endTime;
};
// Pistol, M416, MP5, sniper rifle.
inline constexpr std::array<RentalKeys, 4> kRentals = {{
    {kPistol, kPistolTime},
    {kM146, kM146Time},
    {kMp5, kMp5Time},
    {kSniper, kSniperTime},
}};

// Daily chest: text, local-clock ticks in decimal, "0" when absent.
inline constexpr std::string_view kLastChestOpen = "LastChestOpen";
inline constexpr std::string_view kLastChestOpenDefault = "0";
// Level score of the level being played or last played.
inline constexpr std::string_view kDiamond = "diamond";

// Progress record; all ints. "level", "levelUnlock", "rateUs", "control" and "swordSelected"
// read as 1 when absent.
inline constexpr std::string_view kLevel = "level";
inline constexpr std::string_view kLevelUnlock = "levelUnlock";
inline constexpr std::string_view kRateUs = "rateUs";
inline constexpr std::string_view kControl = "control";
inline constexpr std::string_view kSwordSelected = "swordSelected";
inline constexpr std::string_view kSword1Unlock = "sword1Unlock";
inline constexpr std::string_view kSword2Unlock = "sword2Unlock";

// One-shot requests that the main menu open its missions panel on a game mode.
inline constexpr std::string_view kEliteMissionPanel = "EliteMissionPanel";
inline constexpr std::string_view kRoyaleBattlePanel = "RoyaleBattlePanel";
inline constexpr std::string_view kCombatFieldPanel = "CombatFieldPanel";
inline constexpr std::string_view kSkipLevel = "SkipLevel";

// Block progress flag of `level`: "level12".."level20" and "level22".."level30". The first level
// of a block has none; hasLevelFlag tells which levels do.
bool hasLevelFlag(int level);
// Throws std::out_of_range for a level without a flag.
std::string levelFlag(int level);

// Account and consent. The password lives in the credential vault; a plain one under
// "KEY_PASSWORD" is what an earlier installation left behind.
inline constexpr std::string_view kKeyAccount = "KEY_ACCOUNT";
inline constexpr std::string_view kKeyPassword = "KEY_PASSWORD";
inline constexpr std::string_view kAccept = "accept";

// The sound volume the player set in the settings, a float from 0 (silent) to 1 (full); full
// when absent.
inline constexpr std::string_view kSoundVolume = "soundVolume";
// The view's look speed against the standard one, a float from 0.25 to 2 in quarters (1 when
// absent), and whether up and down are swapped (an int, 1 for swapped).
inline constexpr std::string_view kLookSensitivity = "lookSensitivity";
inline constexpr std::string_view kInvertY = "invertY";
// The soldier last chosen in the team panel, 1 to 3; none chosen yet when absent.
inline constexpr std::string_view kCharacterSelected = "characterSelected";

// The eleven movable on-screen controls, numbered from 1 in this order.
inline constexpr int kControlCount = 11;
inline constexpr std::array<std::string_view, kControlCount> kControlNames = {
    "Fire",     "Zoom",   "GunChange", "GunPickup", "GunDrop", "Jump",
    "Movement", "Reload", "Run",       "Crouch",    "Gernade",
};
// A control's text flag, "Customized1".."Customized11"; exactly "true" means it was moved.
std::string customizedKey(int control);
inline constexpr std::string_view kCustomizedValue = "true";
// A control's float position keys: "FireX", "FireY", "FireZ", ...
enum class Axis { X, Y, Z };
std::string positionKey(int control, Axis axis);

// Whether `text` is a key the game itself writes or reads. Keys that come from outside (server
// order numbers) must never be one of these.
bool isGameKey(std::string_view text);

}  // namespace save_keys
