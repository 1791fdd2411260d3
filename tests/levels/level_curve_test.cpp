// The difficulty curve the shipped levels are tuned to, played by the report's bots on two seeds
// a level: a competent player wins nearly all of the first block and fewer in each later one,
// camping in the spawn shelter loses most of the later blocks, and walking straight or hiding
// never wins. `make levels-report` measures the same over ten seeds.
#include <gtest/gtest.h>

#include <string>

#include "level_trial.h"
#include "support/case_name.h"

namespace {

using level_trial::Player;
using test_support::PrintTo;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURVE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CURVE_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Block {
    int number;
    // The competent bot's wins over the block's 20 runs, least and most.
    int competentLeast, competentMost;
    int campMost;  // the camper's wins over the same runs
    std::string name;
};

class LevelCurve : public ::testing::TestWithParam<Block> {};

int wins(int level, Player player, std::uint32_t seed) {
    return level_trial::play({level, player, seed, 240}).won ? 1 : 0;
}

TEST_P(LevelCurve, EachBotFaresAsTheBlockIsMeantToBe) {
    if (kSanitized) GTEST_SKIP() << "design, not memory: the plain build plays the curve";
    const Block& b = GetParam();
    int competent = 0, camp = 0;
    for (int level = b.number * 10 - 9; level <= b.number * 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (std::uint32_t seed : {1u, 2u}) {
            competent += wins(level, Player::Competent, seed);
            camp += wins(level, Player::Camp, seed);
        }
        EXPECT_EQ(wins(level, Player::Walk, 1), 0);
        EXPECT_EQ(wins(level, Player::Hide, 1), 0);
    }
    EXPECT_GE(competent, b.competentLeast);
    EXPECT_LE(competent, b.competentMost);
    EXPECT_LE(camp, b.campMost);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelCurve,
                         ::testing::Values(Block{1, 17, 20, 20, "Block1"},
                                           Block{2, 14, 19, 9, "Block2"},
                                           Block{3, 11, 17, 9, "Block3"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
