/*
 * Checks the names of saved values from two sides: the helpers that build numbered and positional
 * keys must give exact spellings and throw on numbers out of range, and isGameKey must accept real
 * keys and refuse near misses.
 */
#include "core/save_keys.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace save_keys;

TEST(SaveKeys, FamiliesSpellTheKeysTheGameUses) {
    EXPECT_EQ(levelFlag(12), "level12");
    EXPECT_EQ(levelFlag(30), "level30");
    EXPECT_EQ(customizedKey(1), "Customized1");
    EXPECT_EQ(customizedKey(11), "Customized11");
    EXPECT_EQ(positionKey(1, Axis::X), "FireX");
    EXPECT_EQ(positionKey(7, Axis::Y), "MovementY");
    EXPECT_EQ(positionKey(11, Axis::Z), "GernadeZ");
    // 11 and 31 lie just outside the flags 12 and 30 accepted above, and 21 is a gap between
    // level20 and level22, so a plain range check would fail here.
    for (int bad : {0, 1, 10, 11, 21, 31}) {
        EXPECT_FALSE(hasLevelFlag(bad)) << bad;
        EXPECT_THROW(levelFlag(bad), std::out_of_range) << bad;
    }
    EXPECT_THROW(customizedKey(0), std::out_of_range);
    EXPECT_THROW(positionKey(12, Axis::X), std::out_of_range);
}

TEST(SaveKeys, TellsGameKeysFromOutsideTexts) {
    for (std::string_view key :
         {"score", "M146", "M146Time", "LastChestOpen", "level", "level12", "level20", "level22",
          "level30", "Customized3", "Customized11", "FireX", "GernadeZ", "KEY_PASSWORD",
          "KEY_ACCOUNT", "accept", "SkipLevel", "CombatFieldPanel"}) {
        EXPECT_TRUE(isGameKey(key)) << key;
    }
    // Matching is exact: level012 has a leading zero, and the last text only adds a space to
    // score.
    for (std::string_view text :
         {"", "level11", "level21", "level31", "level012", "Customized0", "Customized12", "Score",
          "FireW", "M416", "20240101123456", "score "}) {
        EXPECT_FALSE(isGameKey(text)) << text;
    }
}

}  // namespace
