/*
 * Plays level 1 and checks what kills, shots, grenades and health packs do to the counters, the
 * saved values and the text on screen. Saved amounts are set before play() so that the level
 * starts from them. Damage and button presses then drive the game, and the results are read back
 * from the save store and the labels. Bounties vary from kill to kill, so the tests check ranges
 * or differences. Some labels change at once and others only after another frame, which is why
 * some checks step the world first.
 */
#include "economy/statistics.h"

#include <cstdint>
#include <limits>

#include "economy/score_script.h"
#include "game_fixture.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "levels/enemy_left.h"

using namespace engine;

namespace {

// Finds an enemy of level 1 by its number, counted from 1; enemies of other levels are out of its
// reach.
kits::Enemy& enemy(GameWorld& g, int n) {
    return g.component<kits::Enemy>("Levels1/Enemy" + std::to_string(n));
}

}  // namespace

// Level 1 holds two first-kit enemies and then one of the second kit.
TEST(KillRewards, AFirstKitKillCountsScoresAndPaysABountyWithARewardObject) {
    // The bounty and the reward object vary, so one round could pass by luck. Ten rounds, each in
    // a new world, make a value outside the ranges likelier to show.
    for (int round = 0; round < 10; ++round) {
        GameWorld g;
        SaveStore::setInt(save_keys::kScore, 500);
        g.play(1);
        auto& stats = *Statistics::instance;
        enemy(g, 1).applyDamage(1000);
        EXPECT_EQ(stats.KillEnemyCount, 1);
        EXPECT_EQ(g.text("KilledEnemies"), "1");
        EXPECT_EQ(g.text("pnGameOver/KilledEnemies2"), "1");
        EXPECT_EQ(g.text("scores"), "500");  // read before this kill's bounty
        int diamond = g.savedInt(save_keys::kDiamond);
        EXPECT_GE(diamond, 100);
        EXPECT_LE(diamond, 149);
        EXPECT_EQ(g.text("LevellScore1"), std::to_string(diamond));
        EXPECT_EQ(stats.Levelcurrentscore, 0);
        int score = g.savedInt(save_keys::kScore);
        // The bounty is 100 to 199 on top of the 500 saved before play, hence 600 to 699. The
        // diamonds above have their own, narrower range of 100 to 149.
        EXPECT_GE(score, 600);
        EXPECT_LE(score, 699);
        EXPECT_EQ(g.text("textScore"), std::to_string(score));
        // Adds up the visible objects as 0 or 1 each, so exactly one of the three must be showing.
        int rewards = 0;
        for (int i = 1; i <= 3; ++i) rewards += g.shown("scoreobjects" + std::to_string(i));
        EXPECT_EQ(rewards, 1);
        EXPECT_EQ(EnemyLeft::instance->myenemiesleft, 2);

        enemy(g, 2).applyDamage(1000);
        // Diamonds accumulate, so the second reward is the difference from the total after the
        // first kill.
        int second = g.savedInt(save_keys::kDiamond) - diamond;
        EXPECT_GE(second, 100);
        EXPECT_LE(second, 149);
        EXPECT_EQ(g.text("scores"), std::to_string(score));
        EXPECT_EQ(stats.KillEnemyCount, 2);
    }
}

TEST(KillRewards, ASecondKitKillPaysItsOwnBountyAndIsNotCounted) {
    GameWorld g;
    SaveStore::setInt(save_keys::kScore, 1000);
    g.play(1);
    EXPECT_EQ(g.text("coinText"), "1000");
    enemy(g, 3).applyDamage(1000);
    int score = g.savedInt(save_keys::kScore);
    EXPECT_GE(score, 1100);
    EXPECT_LE(score, 1199);
    EXPECT_EQ(g.text("coinText"), std::to_string(score));
    EXPECT_EQ(Statistics::instance->KillEnemyCount, 0);
    // Two of the three enemies remain: a second-kit kill lowers this number although the kill
    // count above stays at 0.
    EXPECT_EQ(EnemyLeft::instance->myenemiesleft, 2);
    EXPECT_TRUE(g.shown("rewardObjects1") || g.shown("rewardObjects2"));
    // The coin text is already right at the kill, while textScore is compared only after one more
    // frame.
    g.frames(1);
    EXPECT_EQ(g.text("textScore"), std::to_string(score));
}

TEST(KillRewards, BountiesOfOneFrameAddUp) {
    GameWorld g;
    g.play(1);
    enemy(g, 3).applyDamage(1000);
    int afterSecondKit = g.savedInt(save_keys::kScore);
    enemy(g, 1).applyDamage(1000);
    // Both kills fall in the same frame, so the second must build on the score saved by the first.
    // Had both started from the same old score, they would differ by at most 199 - 100 = 99.
    EXPECT_GE(g.savedInt(save_keys::kScore) - afterSecondKit, 100);
}

TEST(KillRewards, BountiesStopAtTheLargestIntInsteadOfWrapping) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    GameWorld g;
    // Even the smallest bounty of 100 passes the limit from here, by 50. The second kill then
    // starts from the limit itself, so both kits' payments are tested against it.
    SaveStore::setInt(save_keys::kScore, kMax - 50);
    g.play(1);
    enemy(g, 1).applyDamage(1000);  // first kit
    EXPECT_EQ(g.savedInt(save_keys::kScore), kMax);
    enemy(g, 3).applyDamage(1000);  // second kit
    EXPECT_EQ(g.savedInt(save_keys::kScore), kMax);
}

TEST(KillRewards, ASingleRewardObjectIsShownOnEveryKillAndNoneIsAnError) {
    GameWorld g;
    g.play(1);
    auto& score = *ScoreScript::instance;
    // With one object there is nothing else to choose, so each of the five calls below has to show
    // the same one again.
    score.scoreobjects.resize(1);
    for (int i = 0; i < 5; ++i) {
        score.NewRandomObject();
        EXPECT_TRUE(g.shown("scoreobjects1"));
    }
    // An empty list logs an error, but the bounty is still paid, as the higher saved score shows.
    score.scoreobjects.clear();
    int before = g.savedInt(save_keys::kScore);
    score.NewRandomObject();
    EXPECT_TRUE(g.log.containsError("no reward objects"));
    EXPECT_GT(g.savedInt(save_keys::kScore), before);
}

TEST(ShotStatistics, HitsAndThrowsAreCountedAndAThrowUsesAGrenade) {
    GameWorld g;
    SaveStore::setInt(save_keys::kGrenade, 2);
    g.play(1);
    auto& weapons = g.component<kits::PlayerWeapons>("Player");
    // Close behind the first soldier, looking at its back.
    glm::vec3 soldier = enemy(g, 1).transform().position();
    g.object("Player").transform().setPosition(soldier + glm::vec3(0, 0, 3));
    // The player stands three units along z from the soldier, and a yaw of 180 turns the view back
    // towards it.
    g.object("Player").transform().setEulerAngles({0, 180, 0});
    g.click("Fire");
    EXPECT_EQ(Statistics::instance->BulletCount, 1);
    EXPECT_EQ(g.text("BulletCount1"), "1");
    EXPECT_LT(enemy(g, 1).hitPoints, enemy(g, 1).maxHitPoints);
    g.object("Player").transform().setEulerAngles({0, 90, 0});  // at the side wall
    g.seconds(0.3);
    weapons.Fire();
    EXPECT_EQ(Statistics::instance->BulletCount, 2);
    g.object("Player").transform().setEulerAngles({-90, 0, 0});  // at the open sky
    g.seconds(0.3);
    weapons.Fire();
    // The third shot meets nothing and leaves the count at 2, so BulletCount counts shots that hit
    // something, a wall included, and not every shot fired.
    EXPECT_EQ(Statistics::instance->BulletCount, 2);

    g.click("Gernade");
    EXPECT_EQ(g.savedInt(save_keys::kGrenade), 1);
    EXPECT_EQ(Statistics::instance->GrenadeCount, 1);
    EXPECT_EQ(g.text("GrenadeCount3"), "1");
    // The remaining-grenades label catches up on the next frame, whereas the saved amount and the
    // throw count change with the click.
    g.frames(1);
    EXPECT_EQ(g.text("TotalGrenadeLeft"), "1");
    g.click("Gernade");
    g.frames(1);
    g.click("Gernade");  // none left: no throw
    EXPECT_EQ(g.savedInt(save_keys::kGrenade), 0);
    EXPECT_EQ(Statistics::instance->GrenadeCount, 2);
}

TEST(ShotStatistics, TheHealthPackButtonUsesOnePackBelowFullHealth) {
    GameWorld g;
    SaveStore::setInt(save_keys::kGiveHealth, 1);
    g.play(1);
    auto& health = g.component<kits::PlayerHealth>("Player");
    g.click("HealthPack");
    // At full health the click must not use up the pack.
    EXPECT_EQ(g.savedInt(save_keys::kGiveHealth), 1);
    health.applyDamage(30);
    g.click("HealthPack");
    // One pack brings back the full 30 points lost, not just a part, and lowers the saved number
    // to 0.
    EXPECT_EQ(health.hitPoints, health.maxHitPoints);
    EXPECT_EQ(g.savedInt(save_keys::kGiveHealth), 0);
    g.frames(1);
    EXPECT_EQ(g.text("healthPackText"), "0");
}
