// The progress record and the rules that move the player through the levels.
#include "levels/preferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/log.h"
#include "support/memory_store.h"

namespace {

namespace keys = save_keys;
using engine::SaveValue;

// Starts each test on an empty memory store and keeps a pointer to its backend. SaveStore shows
// the current values, while the backend shows what was really flushed, so a test can tell the two
// apart.
class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        stored = useMemoryStore();
    }
    // Clears the store so that no progress leaks into tests that run later in the same program.
    void TearDown() override { SaveStore::resetInMemory(); }

    // Returns nullopt for a key that was never written, which keeps it distinct from a key flushed
    // with the value 0.
    std::optional<SaveValue> flushed(std::string_view key) const {
        auto it = stored->entries.find(key);
        if (it == stored->entries.end()) return std::nullopt;
        return it->second;
    }
    // The keys present in the store with value 1, among the flags Next may set.
    std::set<std::string> flagsSet() const {
        // The level and unlock numbers are left out by key, because they can hold 1 as ordinary
        // values and would then pass for flags.
        std::set<std::string> out;
        for (const auto& e : SaveStore::entries()) {
            const bool flag = e.key.starts_with("level") || e.key.ends_with("Panel");
            if (flag && e.key != keys::kLevel && e.key != keys::kLevelUnlock &&
                e.value == SaveValue(1))
                out.insert(e.key);
        }
        return out;
    }

    engine::MemoryStoreBackend* stored = nullptr;
};

// The defaults come from the reading side alone. The store must still be empty afterwards, so
// looking at progress never creates a record.
TEST_F(ProgressTest, AnEmptyStoreGivesTheDefaultRecord) {
    Preferences p = Preferences::Instance();
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.LevelUnlock(), 1);
    EXPECT_EQ(p.Score(), 0);
    EXPECT_EQ(p.RateUs(), 1);
    EXPECT_EQ(p.SwordSelected(), 1);
    EXPECT_EQ(p.Sword1Unlock(), 0);
    EXPECT_EQ(p.Sword2Unlock(), 0);
    EXPECT_EQ(p.Control(), 1);
    EXPECT_TRUE(SaveStore::entries().empty());  // reading writes nothing
}

// Runs each setter alone on a fresh store. One call has to write the whole record, with 42 under
// its own key and the defaults under the others.
TEST_F(ProgressTest, EverySetterSavesAllEightKeysAndFlushes) {
    using Setter = void (Preferences::*)(std::int32_t);
    struct Case {
        Setter set;
        std::string_view key;
    };
    for (const Case& c :
         {Case{&Preferences::setLevel, keys::kLevel},
          Case{&Preferences::setLevelUnlock, keys::kLevelUnlock},
          Case{&Preferences::setScore, keys::kScore}, Case{&Preferences::setRateUs, keys::kRateUs},
          Case{&Preferences::setSwordSelected, keys::kSwordSelected},
          Case{&Preferences::setSword1Unlock, keys::kSword1Unlock},
          Case{&Preferences::setSword2Unlock, keys::kSword2Unlock},
          Case{&Preferences::setControl, keys::kControl}}) {
        // Replaces the store for every case; with the old one, the eight keys could be left over
        // from the setter before.
        stored = useMemoryStore();

        Preferences p = Preferences::Instance();
        (p.*c.set)(42);
        EXPECT_EQ(stored->entries.size(), 8u) << c.key;
        EXPECT_EQ(flushed(c.key), SaveValue(42)) << c.key;
        // Reads the record back: the level is 42 only if setLevel was the setter used, and
        // otherwise keeps its default of 1.
        EXPECT_EQ(Preferences::Instance().Level(), c.key == keys::kLevel ? 42 : 1) << c.key;
        // Control defaults to 1 and the first sword's unlock to 0, so these two checks cover both
        // kinds of default. Each is skipped when its own setter has just written 42.
        if (c.key != keys::kControl) {
            EXPECT_EQ(flushed(keys::kControl), SaveValue(1)) << c.key;
        }
        if (c.key != keys::kSword1Unlock) {
            EXPECT_EQ(flushed(keys::kSword1Unlock), SaveValue(0)) << c.key;
        }
    }
}

// A setter writes all eight keys, the score included. If it wrote back a score remembered from the
// first call, the 5400 stored in between would be lost.
TEST_F(ProgressTest, ASetterWritesBackTheWalletsLatestScore) {
    Preferences::Instance().setLevel(3);
    SaveStore::setInt(keys::kScore, 5400);  // the wallet spends or earns in between
    Preferences::Instance().setLevel(4);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 5400);
    EXPECT_EQ(flushed(keys::kScore), SaveValue(5400));
    EXPECT_EQ(Preferences::Instance().Score(), 5400);
}

TEST_F(ProgressTest, CompletingALevelUnlocksTheNextOnlyFromTheNewestLevel) {
    struct Case {
        std::int32_t level, unlock, count, unlockAfter;
    };
    // Finishing level 4 with 4 unlocked opens 5, while replaying 2 changes nothing. Level 14 with
    // only 6 unlocked leaves the unlock at 6. The last level does not push it past the count,
    // whether that is 30 or 5.
    for (const Case& c : {Case{4, 4, 30, 5}, Case{2, 4, 30, 4}, Case{14, 6, 30, 6},
                          Case{29, 29, 30, 30}, Case{30, 30, 30, 30}, Case{5, 5, 5, 5}}) {
        SaveStore::setInt(keys::kLevel, c.level);
        SaveStore::setInt(keys::kLevelUnlock, c.unlock);
        progress::completeLevel(c.count);
        EXPECT_EQ(Preferences::Instance().LevelUnlock(), c.unlockAfter) << c.level;
        EXPECT_EQ(Preferences::Instance().Level(), c.level) << c.level;
    }
}

// The flags follow the new level, not the finished one. Moving to 12 sets its mode panel and
// level12, but 11 and 21, the first of their blocks, set only the panel, and so does level 2 in
// the first block.
TEST_F(ProgressTest, NextRaisesTheLevelAndSetsTheFlagsOfTheNewOne) {
    struct Case {
        std::int32_t level, count, levelAfter;
        std::set<std::string> flags;
    };
    for (const Case& c : {
             Case{11, 30, 12, {"RoyaleBattlePanel", "level12"}},
             Case{20, 30, 21, {"CombatFieldPanel"}},
             Case{10, 30, 11, {"RoyaleBattlePanel"}},
             Case{1, 30, 2, {"EliteMissionPanel"}},
             Case{29, 30, 30, {"CombatFieldPanel", "level30"}},
             // The last level of the scene stays, and still sets its own flags.
             Case{30, 30, 30, {"CombatFieldPanel", "level30"}},
             Case{15, 15, 15, {"RoyaleBattlePanel", "level15"}},
         }) {
        // Clears the flags of the case before, since flagsSet() gathers everything in the store.
        SaveStore::resetInMemory();
        SaveStore::setInt(keys::kLevel, c.level);
        progress::nextLevel(c.count);
        EXPECT_EQ(Preferences::Instance().Level(), c.levelAfter) << c.level;
        EXPECT_EQ(flagsSet(), c.flags) << c.level;
    }
}

// Two rules add up here: the unlock number opens 1 to 5, and the flag of level 14 opens its block
// from 11 up to 14. The flag of 25 holds 0 and opens nothing.
TEST_F(ProgressTest, LevelsOpenUpToTheUnlockedOneAndThroughBlockFlags) {
    SaveStore::setInt(keys::kLevelUnlock, 5);
    SaveStore::setInt(keys::levelFlag(14), 1);
    SaveStore::setInt(keys::levelFlag(25), 0);  // only 1 counts
    std::set<int> open;
    for (int k = 1; k <= 30; ++k)
        if (progress::levelOpen(k)) open.insert(k);
    EXPECT_EQ(open, (std::set<int>{1, 2, 3, 4, 5, 11, 12, 13, 14}));

    // A flag on 30 opens its whole block, 21 to 30. Level 20 stays closed because the highest flag
    // in its block is 14, and 10 because no flag is set in the first block.
    SaveStore::setInt(keys::levelFlag(30), 1);
    EXPECT_TRUE(progress::openedByFlag(21));
    EXPECT_TRUE(progress::openedByFlag(30));
    EXPECT_FALSE(progress::openedByFlag(20));
    EXPECT_FALSE(progress::openedByFlag(10));
}

// With 23 as the current level, 21 to 23 open. The first level of a block opens nothing, not even
// itself, and neither does a level in the first block or one beyond 30.
TEST_F(ProgressTest, TheCurrentLevelOpensItsBlockUpToItself) {
    struct Case {
        int current;
        std::set<int> open;
    };
    for (const Case& c : {Case{23, {21, 22, 23}}, Case{12, {11, 12}}, Case{11, {}}, Case{21, {}},
                          Case{7, {}}, Case{31, {}}}) {
        std::set<int> open;
        for (int k = 1; k <= 30; ++k)
            if (progress::openedByCurrentLevel(k, c.current)) open.insert(k);
        EXPECT_EQ(open, c.open) << c.current;
    }
}

// Checks both edges of the outer blocks. Numbers outside 1 to 30 give an empty key instead of the
// nearest mode.
TEST(ModePanel, EachBlockHasItsMode) {
    EXPECT_EQ(progress::modePanelKey(1), "EliteMissionPanel");
    EXPECT_EQ(progress::modePanelKey(10), "EliteMissionPanel");
    EXPECT_EQ(progress::modePanelKey(11), "RoyaleBattlePanel");
    EXPECT_EQ(progress::modePanelKey(21), "CombatFieldPanel");
    EXPECT_EQ(progress::modePanelKey(30), "CombatFieldPanel");
    EXPECT_EQ(progress::modePanelKey(0), "");
    EXPECT_EQ(progress::modePanelKey(31), "");
}

}  // namespace
