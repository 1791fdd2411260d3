/*
 * Loads and saves the progress record through a table that pairs each save key with its member,
 * and applies the rules for moving between levels. The setters go through set, which writes the
 * whole record and flushes. The progress functions load a record, test it and change it at once,
 * since saving an older copy would overwrite newer values in its other fields. Some levels also
 * have a flag of their own, kept in SaveStore outside the record.
 */
#include "levels/preferences.h"

#include <algorithm>

#include "core/save_keys.h"
#include "core/save_store.h"

namespace keys = save_keys;

// Load and Save both walk this table, so a field left out of it would be neither read nor stored.
const std::array<Preferences::Field, 8> Preferences::kFields = {{
    {keys::kLevel, &Preferences::_level},
    {keys::kLevelUnlock, &Preferences::_levelUnlock},
    {keys::kScore, &Preferences::_score},
    {keys::kRateUs, &Preferences::_rateUs},
    {keys::kControl, &Preferences::_control},
    {keys::kSwordSelected, &Preferences::_SwordSelected},
    {keys::kSword1Unlock, &Preferences::_Sword1Unlock},
    {keys::kSword2Unlock, &Preferences::_Sword2Unlock},
}};

Preferences Preferences::Instance() {
    Preferences p;
    p.Load();
    return p;
}

void Preferences::Load() {
    // A fresh record holds the defaults, so each field is its own default.
    const Preferences defaults;
    for (const Field& f : kFields) this->*f.member = SaveStore::getInt(f.key, defaults.*f.member);
}

void Preferences::Save() {
    for (const Field& f : kFields) SaveStore::setInt(f.key, this->*f.member);
    SaveStore::flush();
}

void Preferences::set(std::int32_t Preferences::*field, std::int32_t value) {
    this->*field = value;
    Save();
}

void Preferences::setLevel(std::int32_t value) { set(&Preferences::_level, value); }
void Preferences::setLevelUnlock(std::int32_t value) { set(&Preferences::_levelUnlock, value); }
void Preferences::setScore(std::int32_t value) { set(&Preferences::_score, value); }
void Preferences::setRateUs(std::int32_t value) { set(&Preferences::_rateUs, value); }
void Preferences::setSwordSelected(std::int32_t value) { set(&Preferences::_SwordSelected, value); }
void Preferences::setSword1Unlock(std::int32_t value) { set(&Preferences::_Sword1Unlock, value); }
void Preferences::setSword2Unlock(std::int32_t value) { set(&Preferences::_Sword2Unlock, value); }
void Preferences::setControl(std::int32_t value) { set(&Preferences::_control, value); }

namespace progress {
namespace {

// The first level of the block of `level` when that block has progress flags (11 or 21), else 0.
int flaggedBlockStart(int level) {
    if (level >= 11 && level <= 20) return 11;
    if (level >= 21 && level <= 30) return 21;
    return 0;
}

}  // namespace

void completeLevel(int levelCount) {
    Preferences p = Preferences::Instance();
    // With 10 levels, winning level 5 while 5 is the highest unlocked opens 6; replaying level 3
    // or winning level 10 changes nothing.
    if (p.Level() == p.LevelUnlock() && p.LevelUnlock() < levelCount) {
        p.setLevelUnlock(p.LevelUnlock() + 1);
    }
}

void nextLevel(int levelCount) {
    Preferences p = Preferences::Instance();
    // On the last level the number stays, and the main menu is still asked for that level's mode.
    if (p.Level() < levelCount) p.setLevel(p.Level() + 1);
    const int level = p.Level();
    if (std::string_view mode = modePanelKey(level); !mode.empty()) SaveStore::setInt(mode, 1);
    if (keys::hasLevelFlag(level)) SaveStore::setInt(keys::levelFlag(level), 1);
}

bool hasNextInMode(int level, int levelCount) {
    // Level 10 has no next here, since 11 belongs to another mode. The empty test keeps levels
    // outside 1 to 30 from matching on their empty keys.
    return level < levelCount && !modePanelKey(level).empty() &&
           modePanelKey(level) == modePanelKey(level + 1);
}

bool nextLevelInMode(int levelCount) {
    Preferences p = Preferences::Instance();
    if (!hasNextInMode(p.Level(), levelCount)) return false;
    const int next = p.Level() + 1;
    // The flag first, so the record's flush stores it too.
    if (keys::hasLevelFlag(next)) SaveStore::setInt(keys::levelFlag(next), 1);
    p.setLevel(next);
    return true;
}

std::string_view modePanelKey(int level) {
    if (level >= 1 && level <= 10) return keys::kEliteMissionPanel;
    if (level >= 11 && level <= 20) return keys::kRoyaleBattlePanel;
    if (level >= 21 && level <= 30) return keys::kCombatFieldPanel;
    return {};
}

bool openedByFlag(int level) {
    const int start = flaggedBlockStart(level);
    if (start == 0) return false;
    // The block's first level has no flag, so the search starts at 12 or 22 at the earliest. Level
    // 15 is open if a flag from 15 to 20 is set.
    for (int n = std::max(level, start + 1); n <= start + 9; ++n)
        if (SaveStore::getInt(keys::levelFlag(n)) == 1) return true;
    return false;
}

bool levelOpen(int level) {
    return level <= Preferences::Instance().LevelUnlock() || openedByFlag(level);
}

bool openedByCurrentLevel(int level, int currentLevel) {
    const int start = flaggedBlockStart(currentLevel);
    // A current level of 15 opens 11 to 15; a current level of 11 or 21 opens nothing by this
    // rule.
    return start != 0 && currentLevel != start && level >= start && level <= currentLevel;
}

}  // namespace progress
