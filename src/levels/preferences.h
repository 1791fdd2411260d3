#pragma once
// The player's progress record: current and highest unlocked level plus six integers carried
// with them. It is never cached: every access loads a fresh record from SaveStore and every
// setter saves all eight keys and flushes, so a value another screen wrote (above all the wallet's
// "score") is what the next access sees.
#include <array>
#include <cstdint>
#include <string_view>

class Preferences {
  public:
    // A new record: the defaults, then Load. Use it for one read-then-set, never keep it.
    static Preferences Instance();

    std::int32_t Level() const { return _level; }
    std::int32_t LevelUnlock() const { return _levelUnlock; }
    std::int32_t Score() const { return _score; }
    std::int32_t RateUs() const { return _rateUs; }
    std::int32_t SwordSelected() const { return _SwordSelected; }
    std::int32_t Sword1Unlock() const { return _Sword1Unlock; }
    std::int32_t Sword2Unlock() const { return _Sword2Unlock; }
    std::int32_t Control() const { return _control; }

    // Each stores the value, then saves the whole record.
    void setLevel(std::int32_t value);
    void setLevelUnlock(std::int32_t value);
    void setScore(std::int32_t value);
    void setRateUs(std::int32_t value);
    void setSwordSelected(std::int32_t value);
    void setSword1Unlock(std::int32_t value);
    void setSword2Unlock(std::int32_t value);
    void setControl(std::int32_t value);

    // Reads the eight keys, absent ones as their defaults.
    void Load();
    // Writes the eight keys, then flushes.
    void Save();

  private:
    Preferences() = default;
    void set(std::int32_t Preferences::*field, std::int32_t value);

    struct Field {
        std::string_view key;
        std::int32_t Preferences::*member;
    };
    // In the order they are loaded and saved.
    static const std::array<Field, 8> kFields;

    std::int32_t _level = 1;
    std::int32_t _levelUnlock = 1;
    std::int32_t _score = 0;
    std::int32_t _rateUs = 1;
    std::int32_t _SwordSelected = 1;
    std::int32_t _Sword1Unlock = 0;
    std::int32_t _Sword2Unlock = 0;
    std::int32_t _control = 1;
};

// The rules that move the player through the levels. Choosing a level on the selection screen,
// and a test scene fixing its level, are plain Preferences::Instance().setLevel(n).
namespace progress {

// A level was won: the highest unlocked level rises by one when the newest level was played and
// the scene has more levels than that. `levelCount` is the length of the scene's level list.
void completeLevel(int levelCount);

// Next on a won level: the current level rises by one unless it is the scene's last, then the
// main menu is asked to open the mode of that level, and levels 12..20 and 22..30 set their block
// progress flag.
void nextLevel(int levelCount);

// Whether `level` has a next level in its own mode within the scene's `levelCount` levels.
bool hasNextInMode(int level, int levelCount);

// "Next level" on a won level: when the current level has a next one in its mode, that level
// becomes current (with its block progress flag for levels 12..20 and 22..30) and the result is
// true; otherwise nothing changes and the result is false.
bool nextLevelInMode(int levelCount);

// "EliteMissionPanel", "RoyaleBattlePanel" or "CombatFieldPanel" for levels 1-10, 11-20, 21-30;
// empty for any other number.
std::string_view modePanelKey(int level);

// A set block progress flag "levelN" opens levels 11..N (or 21..N) of its block.
bool openedByFlag(int level);
// Open on progress alone: up to the highest unlocked level, or through a block progress flag.
bool levelOpen(int level);
// The selection screen's multiple-lock style: a current level of 12..20 (or 22..30) opens its
// block from the first level up to itself.
bool openedByCurrentLevel(int level, int currentLevel);

}  // namespace progress
