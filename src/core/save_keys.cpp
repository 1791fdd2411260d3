/*
 * Builds the numbered key names from a level or a control number, refusing numbers that have no
 * key, and gathers key names into one set for isGameKey. The set is filled through the same
 * builders that callers use, so its numbered keys cannot differ in spelling from theirs.
 */
#include "core/save_keys.h"

#include <set>
#include <stdexcept>

namespace save_keys {
namespace {

void requireControl(int control) {
    if (control < 1 || control > kControlCount) {
        throw std::out_of_range("no on-screen control number " + std::to_string(control));
    }
}

std::set<std::string, std::less<>> allGameKeys() {
    std::set<std::string, std::less<>> keys;
    for (std::string_view k : {kScore,
                               kGrenade,
                               kGiveHealth,
                               kWatchaddCoin,
                               kWatchaddHealth,
                               kWatchaddGrenade,
                               kLastChestOpen,
                               kDiamond,
                               kLevel,
                               kLevelUnlock,
                               kRateUs,
                               kControl,
                               kSwordSelected,
                               kSword1Unlock,
                               kSword2Unlock,
                               kEliteMissionPanel,
                               kRoyaleBattlePanel,
                               kCombatFieldPanel,
                               kSkipLevel,
                               kKeyAccount,
                               kKeyPassword,
                               kAccept,
                               kSoundVolume,
                               kCharacterSelected,
                               kDeviceId}) {
        keys.emplace(k);
    }
    for (const RentalKeys& r : kRentals) {
        keys.emplace(r.flag);
        keys.emplace(r.endTime);
    }
    // hasLevelFlag must be asked first, since levelFlag throws for the levels in between, such as
    // 21.
    for (int level = 1; level <= 30; ++level)
        if (hasLevelFlag(level)) keys.insert(levelFlag(level));
    for (int control = 1; control <= kControlCount; ++control) {
        keys.insert(customizedKey(control));
        for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) keys.insert(positionKey(control, axis));
    }
    return keys;
}

}  // namespace

// Levels 1 to 11 and 21 have no flag, nor does anything above 30.
bool hasLevelFlag(int level) {
    return (level >= 12 && level <= 20) || (level >= 22 && level <= 30);
}

std::string levelFlag(int level) {
    if (!hasLevelFlag(level)) {
        throw std::out_of_range("level " + std::to_string(level) + " has no progress flag");
    }
    return std::string(kLevel) + std::to_string(level);
}

std::string customizedKey(int control) {
    requireControl(control);
    return "Customized" + std::to_string(control);
}

// Control 7 with Axis::Y gives "MovementY". The number is checked before it indexes the names,
// which start at 0, and the letters must stay in the order of the Axis enum.
std::string positionKey(int control, Axis axis) {
    requireControl(control);
    static constexpr char kAxisLetters[] = {'X', 'Y', 'Z'};
    return std::string(kControlNames[control - 1]) + kAxisLetters[static_cast<int>(axis)];
}

// The set is built on the first call and reused. Its std::less<> lets a string_view be looked up
// without making a string; the match is exact and case-sensitive.
bool isGameKey(std::string_view text) {
    static const std::set<std::string, std::less<>> keys = allGameKeys();
    return keys.contains(text);
}

}  // namespace save_keys
