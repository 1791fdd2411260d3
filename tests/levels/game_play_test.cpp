/*
 * Plays the shipped levels without a display and checks what a player would meet: the set-up of a
 * level, its end, the panels over it, weapons, the enemy counter and the soldiers' animation. Most
 * tests store progress first, then load the gameplay scene, since the level is chosen from the
 * save while it loads. They then click buttons by path or call the handlers, step time in frames
 * and read the result from shown objects, texts and the save. The save store is shared by the
 * whole process and is emptied by each new GameWorld, which is why most cases build their own.
 */
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/look_settings_panel.h"
#include "economy/score_script.h"
#include "economy/statistics.h"
#include "game_fixture.h"
#include "gameplay/animation_player.h"
#include "kits/enemy.h"
#include "kits/gun.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "levels/enemy_left.h"
#include "levels/level_manager.h"
#include "platform/physics/physics.h"
#include "platform/ui/rendering.h"

using namespace engine;

// Fog and the camera's far plane go together: 70 with fog, 1000 without. Levels 10 and 21 lie just
// outside the foggy block and 11 is its first, so a boundary off by one shows here.
TEST(LevelSetUp, ShowsTheCurrentLevelAtItsSpawnPointWithFogOnlyInTheSecondBlock) {
    struct Case {
        int level;
        bool fog;
    };
    for (Case c : {Case{15, true}, Case{10, false}, Case{21, false}, Case{11, true}}) {
        GameWorld g;
        g.play(c.level);
        EXPECT_EQ(g.world.platform().fog, c.fog) << c.level;
        EXPECT_EQ(g.component<Camera>("cam").farClipPlane, c.fog ? 70.0f : 1000.0f);
        // All thirty level roots are looked at, so a second level left showing fails as well as a
        // missing one.
        for (int k = 1; k <= 30; ++k)
            EXPECT_EQ(g.shown("Levels" + std::to_string(k)), k == c.level) << k;
        glm::vec3 spawn = g.object("playerSpawns" + std::to_string(c.level)).transform().position();
        // The player has already stood in the running world for a few frames, hence the small
        // tolerance.
        EXPECT_NEAR(glm::length(g.object("Player").transform().position() - spawn), 0, 0.1f);
        EXPECT_TRUE(g.log.contains("level " + std::to_string(c.level)));
        // The counter starts with all enemies left, over their total: level 1 with three enemies
        // reads 3/3. The plans are numbered from 0, so level n is entry n - 1.
        EXPECT_EQ(g.text("finalEnemyShowText"),
                  std::to_string(shippedLevels()->levels[c.level - 1].enemies.size()) + "/" +
                      std::to_string(shippedLevels()->levels[c.level - 1].enemies.size()));
    }
}

// The spawn shelter hides the player, but the first view looks out of its open side: the view
// ahead is clear well past the shelter, and walking straight on at once is not stopped by it.
// Where the mission holds the player at the post, the view is over the shelter's low wall.
TEST(LevelSetUp, EveryLevelStartsFacingTheWayOutOfTheSpawnShelter) {
    for (int level = 1; level <= static_cast<int>(LevelCatalog::kLevelCount); ++level) {
        GameWorld g;
        g.play(level);
        GameObject& player = g.object("Player");
        const Transform& eye = g.object("Player/cam").transform();
        // Three rays from the eye, turned about the vertical. At 10 m, a turn of 10 degrees is
        // about 1.7 m to the side, so together they cover a gap some 3.5 m wide.
        for (float turn : {-10.0f, 0.0f, 10.0f}) {
            const glm::vec3 look =
                glm::angleAxis(glm::radians(turn), glm::vec3(0, 1, 0)) * eye.forward();
            // The player is passed along so that its own body is not taken for an obstacle.
            if (auto hit = Physics::raycast(g.world, eye.position(), look, 10, &player))
                ADD_FAILURE() << "level " << level << ", " << turn
                              << " degrees off the view: " << hit->collider->gameObject().name
                              << " " << hit->distance << " m ahead";
        }
        // Without the Movement control the player is held at the post, so only the view is checked
        // there.
        if (!g.shown("pnGamePlay/Movement")) continue;
        const glm::vec3 start = player.transform().position();
        g.world.input().setAxis("Vertical", 1);
        g.seconds(1);
        g.world.input().setAxis("Vertical", 0);
        const glm::vec3 walked = player.transform().position() - start;
        // Only the ground distance counts, so a drop or a step up adds nothing.
        EXPECT_GT(glm::length(glm::vec2(walked.x, walked.z)), 4.0f) << "level " << level;
    }
}

// One world is kept for all four levels, and fog and clear air alternate. Each level must
// therefore set or clear the fog itself instead of inheriting it from the level before.
TEST(LevelSetUp, LevelsPlayedInARowEachGetTheirOwnFog) {
    GameWorld g;
    for (auto [level, fog] : {std::pair{15, true}, {21, false}, {12, true}, {3, false}}) {
        g.play(level);
        EXPECT_EQ(g.world.platform().fog, fog) << level;
        EXPECT_EQ(g.component<Camera>("cam").farClipPlane, fog ? 70.0f : 1000.0f) << level;
    }
}

// Fog, smoke, dust and the dark of a level cut how far its soldiers see; clear air does not.
TEST(LevelSetUp, TheSoldiersSeeOnlyAsFarAsTheLevelsAirAllows) {
    // On level 12 the soldiers see 25 while the player's camera draws to 70, so sight is a value
    // of its own and not the far plane.
    for (auto [level, sight] : {std::pair{1, 60.0f}, {12, 25.0f}, {19, 18.0f}, {22, 15.0f}}) {
        GameWorld g;
        g.play(level);
        auto soldiers = g.world.findObjectsOfType<kits::Enemy>();
        // With no soldiers the loop below would check nothing and still pass.
        ASSERT_FALSE(soldiers.empty()) << level;
        for (kits::Enemy* e : soldiers) EXPECT_FLOAT_EQ(e->sightRange, sight) << level;
    }
}

// 0 and 31 are the nearest numbers outside the list. The save is corrected to 1 as well, so later
// readers of the key get the level that is being played.
TEST(LevelSetUp, AStoredLevelOutsideTheListPlaysLevelOneAndSaysSo) {
    for (int stored : {0, 31, -4, 1000}) {
        GameWorld g;
        g.play(stored);
        EXPECT_TRUE(g.shown("Levels1")) << stored;
        EXPECT_TRUE(g.log.containsError("level " + std::to_string(stored) + " does not exist"));
        EXPECT_EQ(g.savedInt(save_keys::kLevel), 1);
    }
}

// The scene is loaded by hand with a single frame, because play() would have set the level up
// before the fields of LevelManager could be changed. The stored 9 must give way to the test level
// 3.
TEST(LevelSetUp, TestModeStoresItsLevelAndRespawnOffKeepsThePlayerWhereItIs) {
    GameWorld g;
    SaveStore::setInt(save_keys::kLevel, 9);
    g.world.loadScene("GamePlay");
    g.frames(1);
    auto& lm = g.component<LevelManager>("LevelManager");
    lm.testLevel = true;
    lm.testLevelNum = 3;
    lm.respawnPlayer = false;
    g.object("Player").transform().setPosition({5, 1, 5});
    g.frames(2);
    EXPECT_TRUE(g.shown("Levels3"));
    EXPECT_EQ(g.savedInt(save_keys::kLevel), 3);
    // Only x is compared, as the body may still drop or settle in height.
    EXPECT_NEAR(g.object("Player").transform().position().x, 5, 0.01f);
}

// Each block calls the two endings in the opposite order. A GameOver that comes second still sets
// isOver and writes its log line, but shows no panel and does not stop the clock.
TEST(LevelEnd, TheFirstOfGameOverAndLevelCompleteDecides) {
    {
        GameWorld g;
        g.play(2);
        g.gm().LevelComplete();
        g.gm().GameOver();
        EXPECT_TRUE(g.gm().isOver);
        EXPECT_TRUE(g.shown("pnLevelComplete"));
        EXPECT_FALSE(g.shown("pnGameOver"));
        EXPECT_EQ(g.world.clock().timeScale(), 1);
        EXPECT_TRUE(g.log.contains("Game Over Fun"));
    }
    {
        GameWorld g;
        g.play(2);
        // Set to the level being played, where a completion would raise it to 3. Staying at 2
        // shows that the late LevelComplete did nothing.
        SaveStore::setInt(save_keys::kLevelUnlock, 2);
        g.gm().GameOver();
        g.gm().LevelComplete();
        g.gm().GameOver();
        EXPECT_TRUE(g.shown("pnGameOver"));
        EXPECT_FALSE(g.shown("pnGamePlay"));
        EXPECT_FALSE(g.shown("pnLevelComplete"));
        EXPECT_EQ(g.world.clock().timeScale(), 0);
        EXPECT_EQ(g.savedInt(save_keys::kLevelUnlock), 2);
        int overs = 0, sequences = 0;
        for (auto& l : g.log.lines) {
            // Each comparison adds 1 for a matching line. GameOver was called twice here and must
            // have logged once.
            overs += l.text == "Game Over Fun";
            sequences += l.text == "Level Complete";
        }
        EXPECT_EQ(overs, 1);
        EXPECT_EQ(sequences, 0);
    }
}

// The unlock rises only when the finished level equals it: 4 with 4 unlocked gives 5, a replay of
// 2 leaves 4, level 14 with 6 unlocked leaves 6, and 30 has nothing after it.
TEST(LevelEnd, CompletionUnlocksOnlyTheNewestLevelAndPausesAudioTwoSecondsLater) {
    struct Case {
        int level, unlocked, after;
    };
    for (Case c : {Case{4, 4, 5}, Case{2, 4, 4}, Case{14, 6, 6}, Case{30, 30, 30}}) {
        GameWorld g;
        SaveStore::setInt(save_keys::kLevelUnlock, c.unlocked);
        g.play(c.level);
        g.gm().LevelComplete();
        EXPECT_EQ(g.savedInt(save_keys::kLevelUnlock), c.after) << c.level;
        EXPECT_TRUE(g.shown("pnLevelComplete"));
        EXPECT_FALSE(g.shown("pnGamePlay"));
        // The last level has its own heading, GameComp in place of levelComp, and offers no Next.
        bool last = c.level == 30;
        EXPECT_EQ(g.shown("pnLevelComplete/nextButton/btn_Next"), !last);
        EXPECT_EQ(g.shown("GameComp"), last);
        EXPECT_EQ(g.shown("levelComp"), !last);
        EXPECT_FALSE(g.world.platform().audioPaused);
        // A little over the two seconds, so that frame rounding does not decide the result.
        g.seconds(2.1);
        EXPECT_TRUE(g.world.platform().audioPaused);
    }
}

// The panel flag belongs to the mode of the level that comes next: finishing 10 sets the one for
// level 11's mode. After level 30 the level stays 30.
TEST(LevelEnd, NextRaisesTheLevelSetsTheModeAndBlockFlagsAndGoesToTheMainMenu) {
    struct Case {
        int level, next;
        std::string_view mode;
        const char* blockFlag;
    };
    for (Case c : {Case{10, 11, save_keys::kRoyaleBattlePanel, nullptr},
                   Case{13, 14, save_keys::kRoyaleBattlePanel, "level14"},
                   Case{20, 21, save_keys::kCombatFieldPanel, nullptr},
                   Case{3, 4, save_keys::kEliteMissionPanel, nullptr},
                   Case{30, 30, save_keys::kCombatFieldPanel, "level30"}}) {
        GameWorld g;
        SaveStore::setInt(save_keys::kLevelUnlock, c.level);
        g.play(c.level);
        g.gm().btn_Next();
        g.frames(1);
        EXPECT_EQ(g.world.sceneName(), "MainMenu");
        EXPECT_EQ(g.savedInt(save_keys::kLevel), c.next);
        EXPECT_EQ(g.savedInt(c.mode), 1) << c.level;
        int flags = 0;
        // All the level flags are added up, so a wrong extra flag is noticed too. Levels without a
        // flag of their own have no key to read and are skipped.
        for (int n = 12; n <= 30; ++n)
            if (save_keys::hasLevelFlag(n)) flags += g.savedInt(save_keys::levelFlag(n));
        EXPECT_EQ(flags, c.blockFlag ? 1 : 0) << c.level;
        if (c.blockFlag) {
            EXPECT_EQ(g.savedInt(c.blockFlag), 1);
        }
    }
}

// The balance changes after the kill was counted, so a panel that repeats the figure from that
// moment would show 500 instead of 650.
TEST(LevelEnd, TheEndPanelsShowTheCoinBalanceAsItIsNow) {
    for (bool won : {true, false}) {
        GameWorld g;
        SaveStore::setInt(save_keys::kScore, 500);
        g.play(1);
        Statistics::instance->CoinScore();          // a kill counted at 500 coins...
        SaveStore::setInt(save_keys::kScore, 650);  // ...and paid after
        if (won)
            g.gm().LevelComplete();
        else
            g.gm().GameOver();
        // A lost level has stopped the clock by now, but frames still run, and the panel's text
        // has to be right after one of them.
        g.frames(1);
        EXPECT_EQ(g.text(won ? "pnLevelComplete/scores1" : "pnGameOver/scores2"), "650") << won;
    }
}

// Levels 10, 20 and 30 end their modes and offer no next level. The plain Next button is a
// separate one and is missing only on level 30.
TEST(LevelEnd, NextLevelPlaysTheNextLevelOfTheModeAndStopsAtTheModesLast) {
    struct Case {
        int level;
        bool offered;           // a next level in the same mode
        const char* blockFlag;  // set for the level it leads to
    };
    for (Case c : {Case{3, true, nullptr}, Case{11, true, "level12"}, Case{13, true, "level14"},
                   Case{29, true, "level30"}, Case{10, false, nullptr}, Case{20, false, nullptr},
                   Case{30, false, nullptr}}) {
        GameWorld g;
        SaveStore::setInt(save_keys::kLevelUnlock, c.level);
        g.play(c.level);
        g.gm().LevelComplete();
        EXPECT_EQ(g.shown("pnLevelComplete/nextLevelButton/btn_NextLevel"), c.offered) << c.level;
        EXPECT_EQ(g.shown("pnLevelComplete/nextButton/btn_Next"), c.level != 30) << c.level;
        if (!c.offered) continue;
        g.click("pnLevelComplete/nextLevelButton/btn_NextLevel");
        // The scene changes on the next frame, not within the click. The loading scene then goes
        // on to the gameplay scene by itself within the three frames that follow.
        g.frames(1);
        EXPECT_EQ(g.world.sceneName(), "LoadingScene") << c.level;
        g.frames(3);
        EXPECT_EQ(g.world.sceneName(), "GamePlay") << c.level;
        EXPECT_TRUE(g.shown("Levels" + std::to_string(c.level + 1))) << c.level;
        EXPECT_EQ(g.savedInt(save_keys::kLevel), c.level + 1);
        // Straight into play: no mode panel waits for the next visit to the main menu.
        EXPECT_EQ(g.savedInt(progress::modePanelKey(c.level)), 0) << c.level;
        if (c.blockFlag) {
            EXPECT_EQ(g.savedInt(c.blockFlag), 1) << c.level;
        }
    }
}

// The button is hidden after level 10, so its handler is called directly. It must then end as
// btn_Next does: level 11 stored, the panel flag of its mode set, and the main menu shown.
TEST(LevelEnd, NextLevelAfterAModesLastLevelIsNext) {
    GameWorld g;
    SaveStore::setInt(save_keys::kLevelUnlock, 10);
    g.play(10);
    g.gm().LevelComplete();
    g.gm().btn_NextLevel();
    g.frames(1);
    EXPECT_EQ(g.world.sceneName(), "MainMenu");
    EXPECT_EQ(g.savedInt(save_keys::kLevel), 11);
    EXPECT_EQ(g.savedInt(save_keys::kRoyaleBattlePanel), 1);
}

// Each click needs its button to be shown at that moment, so the order of the clicks also checks
// which panel is open.
TEST(LevelPanels, PauseSettingsAndTheMainMenuSetTheTimeScale) {
    GameWorld g;
    g.play(1);
    g.click("btn_pause");
    EXPECT_EQ(g.world.clock().timeScale(), 0);
    EXPECT_TRUE(g.shown("pnPause"));
    EXPECT_FALSE(g.shown("pnGamePlay"));
    g.click("btn_resume");
    EXPECT_EQ(g.world.clock().timeScale(), 1);
    EXPECT_TRUE(g.shown("pnGamePlay"));

    g.click("SettingOn");
    EXPECT_EQ(g.world.clock().timeScale(), 0);
    g.click("CustomizationOn");
    EXPECT_TRUE(g.shown("customizationPanel"));
    EXPECT_FALSE(g.shown("settingPanel"));
    g.click("CustomizationSave");
    EXPECT_TRUE(g.shown("settingPanel"));
    g.click("SoundOff");
    EXPECT_FALSE(g.shown("Music"));
    g.click("SoundOn");
    EXPECT_TRUE(g.shown("Music"));
    g.click("SetingBack");
    EXPECT_EQ(g.world.clock().timeScale(), 1);
    EXPECT_FALSE(g.shown("settingPanel"));

    // From the pause panel the main menu still comes: the time scale is 1 before the wait.
    g.click("btn_pause");
    g.click("pnPause/btn_MainMenu");
    // The two waits bracket the delay: still in the level after 0.4 seconds, in the main menu
    // after 0.6.
    g.seconds(0.4);
    EXPECT_EQ(g.world.sceneName(), "GamePlay");
    g.seconds(0.2);
    EXPECT_EQ(g.world.sceneName(), "MainMenu");
}

TEST(LevelPanels, OnePanelLiesOverTheLevelAtATimeAndEscapeClosesTheTopOne) {
    GameWorld g;
    g.play(1);
    // The key is only noticed in a frame, so each press is followed by one.
    auto escape = [&] {
        g.world.input().pressKey("escape");
        g.frames(1);
    };
    // What must hold whenever nothing lies over the level: the controls shown, no pause panel and
    // the clock running.
    auto playing = [&] {
        EXPECT_TRUE(g.shown("pnGamePlay"));
        EXPECT_FALSE(g.shown("pnPause"));
        EXPECT_EQ(g.world.clock().timeScale(), 1);
    };
    // The briefing closes, and no pause panel opens under it.
    g.click("btnOpenBriefing");
    EXPECT_TRUE(g.shown("panelMission"));
    escape();
    EXPECT_FALSE(g.shown("panelMission"));
    playing();

    // The settings and the control layout inside them close a layer a press.
    g.click("SettingOn");
    g.click("CustomizationOn");
    escape();
    EXPECT_TRUE(g.shown("settingPanel"));
    EXPECT_FALSE(g.shown("customizationPanel"));
    escape();
    EXPECT_FALSE(g.shown("settingPanel"));
    playing();

    // Opening the skip notice closes the briefing; pausing closes the notice.
    g.click("btnOpenBriefing");
    g.gm().LevelSkip();
    EXPECT_TRUE(g.shown("AdsNotAvailable"));
    EXPECT_FALSE(g.shown("panelMission"));
    g.click("btn_pause");
    EXPECT_FALSE(g.shown("AdsNotAvailable"));
    // The first Escape closes the pause panel. With nothing left over the level, the next one
    // opens it and the third closes it again.
    escape();
    playing();
    escape();
    EXPECT_TRUE(g.shown("pnPause"));
    EXPECT_EQ(g.world.clock().timeScale(), 0);
    escape();
    playing();

    // The end of the level closes what lay over it, and its panel stays through Escape.
    g.click("btnOpenBriefing");
    g.gm().LevelComplete();
    g.frames(1);
    EXPECT_FALSE(g.shown("panelMission"));
    escape();
    EXPECT_TRUE(g.shown("pnLevelComplete"));
    EXPECT_FALSE(g.shown("pnPause"));
}

// The same upward input is measured before and after the settings change. The factor applies to
// the turn itself: a standard tilt of 4 degrees becomes -6 at 150% and inverted.
TEST(LevelPanels, LookSpeedAndInvertYAreSavedAndSteerTheView) {
    GameWorld g;
    g.play(1);
    auto& eye = g.object("Player/cam");
    // The forward vector has length 1, so the arcsine of its height is the angle above the
    // horizon: 0.5 gives 30 degrees.
    auto pitch = [&] { return glm::degrees(std::asin(eye.transform().forward().y)); };
    auto pitchAfterLookingUp = [&] {
        const float before = pitch();
        g.world.input().setAxis("Mouse Y", 1);
        g.frames(6);
        // The axis is released here, otherwise the view would go on tilting in later frames and
        // spoil the next measurement.
        g.world.input().setAxis("Mouse Y", 0);
        g.frames(1);
        return pitch() - before;
    };
    const float standard = pitchAfterLookingUp();
    ASSERT_GT(standard, 1);  // the view tips up

    g.click("SettingOn");
    EXPECT_EQ(g.text("settingPanel/LookLevel"), "Look speed 100%");
    g.click("LookFaster");
    g.click("LookFaster");
    // Each click adds 25%: 100, 125, 150.
    EXPECT_EQ(g.text("settingPanel/LookLevel"), "Look speed 150%");
    g.component<Toggle>("settingPanel/invertY").setIsOn(true);
    g.click("SetingBack");
    EXPECT_FLOAT_EQ(SaveStore::getFloat(save_keys::kLookSensitivity), 1.5f);
    EXPECT_EQ(g.savedInt(save_keys::kInvertY), 1);
    EXPECT_NEAR(pitchAfterLookingUp(), -1.5f * standard, 0.01f);

    // The next level starts with them, and the slowest step holds.
    g.play(1);
    EXPECT_TRUE(g.component<Toggle>("settingPanel/invertY").isOn);
    // Ten steps of 25% down from 150% would end below zero. The value reaches 25% after five and
    // must stay there.
    for (int i = 0; i < 10; ++i) g.world.findObjectOfType<LookSettingsPanel>()->LookSlower();
    EXPECT_FLOAT_EQ(SaveStore::getFloat(save_keys::kLookSensitivity), 0.25f);
}

// The clock is stopped when the replay is asked for, and the reloaded level must be running at
// normal speed again.
TEST(LevelPanels, ReplayGoesThroughTheLoadingSceneToTheSameLevel) {
    GameWorld g;
    g.play(6);
    g.world.clock().setTimeScale(0);
    g.click("pnGamePlay/btn_pause");
    g.click("pnPause/btn_Replay");
    g.frames(1);
    EXPECT_EQ(g.world.sceneName(), "LoadingScene");
    g.frames(2);
    EXPECT_EQ(g.world.sceneName(), "GamePlay");
    g.frames(2);
    EXPECT_EQ(g.world.clock().timeScale(), 1);
    EXPECT_TRUE(g.shown("Levels6"));
    EXPECT_TRUE(g.world.platform().activityRunning);
}

// No video service is attached to pay for a skip, so the play screen offers no Skip. The handler
// still records the request when online, and either way says why the level was not skipped.
TEST(LevelPanels, SkipIsNotOfferedAndItsHandlerSaysWhyTheLevelGoesOn) {
    GameWorld g;
    g.play(1);
    EXPECT_FALSE(g.shown("pnGamePlay/LevelSkip"));
    g.gm().LevelSkip();
    EXPECT_EQ(g.savedInt(save_keys::kSkipLevel), 1);
    ASSERT_TRUE(g.shown("AdsNotAvailable"));
    EXPECT_NE(g.text("AdsNotAvailable/adsText").find("No skip video"), std::string::npos);
    EXPECT_TRUE(g.shown("Levels1"));
    EXPECT_FALSE(g.gm().isCompleted);
    EXPECT_EQ(g.world.clock().timeScale(), 1);
    g.click("AdsNotAvai");
    EXPECT_FALSE(g.shown("AdsNotAvailable"));

    // Cleared so that a request recorded while offline would show up as 1.
    SaveStore::setInt(save_keys::kSkipLevel, 0);
    // The cast relies on the test services supplying a FixedReachability. Changing its value puts
    // the running game offline.
    static_cast<FixedReachability&>(*g.world.services().reachability).value =
        NetworkReachability::NotReachable;
    g.gm().LevelSkip();
    EXPECT_EQ(g.savedInt(save_keys::kSkipLevel), 0);
    EXPECT_TRUE(g.shown("AdsNotAvailable"));
    EXPECT_EQ(g.text("AdsNotAvailable/adsText"), "No connection: try again later");
    g.click("AdsNotAvai");
    EXPECT_FALSE(g.shown("AdsNotAvailable"));
}

// A rented gun needs both its flag and an end time still ahead: the Mp5 has the flag but ended an
// hour ago, and the first SniperGun case has time left but no flag.
TEST(LevelPlay, RentedWeaponsBecomeAvailableAndStaySo) {
    struct Case {
        const char* gun;
        std::string_view flag, endTime;
        int flagValue;
        double endsIn;  // seconds from now
        bool available;
    };
    for (Case c : {Case{"PistolGun", save_keys::kPistol, save_keys::kPistolTime, 1, 3600, true},
                   Case{"M416Gun", save_keys::kM146, save_keys::kM146Time, 1, 3600, true},
                   Case{"Mp5Gun", save_keys::kMp5, save_keys::kMp5Time, 1, -3600, false},
                   Case{"SniperGun", save_keys::kSniper, save_keys::kSniperTime, 0, 3600, false},
                   Case{"SniperGun", save_keys::kSniper, save_keys::kSniperTime, 1, 3600, true}}) {
        GameWorld g;
        SaveStore::setInt(c.flag, c.flagValue);
        // Near 1.7e9 a float can only hold steps of 128 seconds, so the end time is rounded. The
        // hour on either side is wide enough for that not to matter.
        SaveStore::setFloat(c.endTime, static_cast<float>(kNow + c.endsIn));
        g.play(1);
        EXPECT_EQ(g.component<kits::Gun>(c.gun).haveWeapon, c.available) << c.gun;
        // A rental that runs out during the level stays usable.
        SaveStore::setFloat(c.endTime, 0);
        g.frames(1);
        // The end time is now long past, yet the answer is the same: availability is settled when
        // the level starts and not looked up again.
        EXPECT_EQ(g.component<kits::Gun>(c.gun).haveWeapon, c.available) << c.gun;
    }
}

// A negative count is put right in the save itself, not only on the screen, and the grenade weapon
// starts with the same number.
TEST(LevelPlay, TheGrenadeCountIsRepairedAndHandedToTheGrenadeWeapon) {
    struct Case {
        int stored, shown;
    };
    for (Case c : {Case{-3, 0}, Case{0, 0}, Case{4, 4}}) {
        GameWorld g;
        SaveStore::setInt(save_keys::kGrenade, c.stored);
        g.play(1);
        EXPECT_EQ(g.savedInt(save_keys::kGrenade), c.shown);
        EXPECT_EQ(g.text("TotalGrenadeLeft"), std::to_string(c.shown));
        EXPECT_EQ(g.component<kits::Weapon>("Grenade").ammo, c.shown);
    }
}

TEST(LevelPlay, CarAndBombLevelsPutTheGunsAway) {
    // Level 10 is a car chase, level 6 a bomb to carry; level 1 is played with the AK-47.
    for (int level : {1, 6, 10}) {
        GameWorld g;
        g.play(level);
        const bool armed = level == 1;
        auto& weapons = g.component<kits::PlayerWeapons>("Player");
        EXPECT_EQ(weapons.armed(), armed) << level;
        for (const char* control : {"Fire", "Zoom", "GunChange", "GunPickup", "GunDrop", "Reload"})
            EXPECT_EQ(g.shown(std::string("pnGamePlay/") + control), armed) << level << control;
        // Only the guns are put away: grenades can still be thrown on these levels.
        EXPECT_TRUE(g.shown("pnGamePlay/Gernade")) << level;
        EXPECT_EQ(g.object("Player/cam/AK47").activeSelf(), armed) << level;
        EXPECT_EQ(g.text("pnGamePlay/weaponText").empty(), !armed) << level;
        g.world.input().holdKey("f", true);
        g.frames(10);
        // The fire key was held for ten frames, so this catches a gun that fires although its
        // controls are hidden.
        EXPECT_EQ(g.component<kits::Gun>("Player/cam/AK47").shotsFired > 0, armed) << level;
        g.world.input().holdKey("f", false);
        // Changing guns must not bring one back into the hands of an unarmed player.
        weapons.GunChange();
        EXPECT_EQ(weapons.currentGun() != nullptr, armed) << level;
    }
}

TEST(LevelPlay, AKillsRewardPictureGoesAgainAMomentLater) {
    GameWorld g;
    g.play(1);
    // Which of the three pictures appears is random, so any one of them counts.
    auto anyShown = [&] {
        for (int i = 1; i <= 3; ++i)
            if (g.shown("pnGamePlay/scoreobjects" + std::to_string(i))) return true;
        return false;
    };
    // The second round shows that a picture can come back after it was hidden.
    for (int kill = 0; kill < 2; ++kill) {
        ScoreScript::instance->NewRandomObject();
        g.frames(1);
        EXPECT_TRUE(anyShown()) << kill;
        g.seconds(2);
        EXPECT_FALSE(anyShown()) << kill;
    }
}

TEST(LevelPlay, LowHealthLosesTheLevel) {
    GameWorld g;
    g.play(1);
    // One hit point is already low enough to lose: the level does not wait for zero.
    g.component<kits::PlayerHealth>("Player").hitPoints = 1;
    g.frames(1);
    EXPECT_TRUE(g.gm().isOver);
    EXPECT_TRUE(g.shown("pnGameOver"));
}

// The count is set directly instead of killing soldiers. With one left, a drop of 2 gives -1,
// which the next frame must bring back to 0, and the level must still complete once.
TEST(EnemyCounter, CompletesTwoSecondsAfterReachingZeroAndClampsBelowZero) {
    for (int drop : {1, 2}) {  // two enemies dying in one frame with one left
        GameWorld g;
        g.play(1);
        auto& counter = *EnemyLeft::instance;
        EXPECT_EQ(counter.myenemiesleft, 3);
        counter.myenemiesleft = 1;
        g.seconds(3);  // one soldier still standing: the level goes on, however long
        EXPECT_EQ(g.text("finalEnemyShowText"), "1/3");
        EXPECT_FALSE(g.gm().isCompleted);
        counter.myenemiesleft -= drop;
        g.frames(1);
        EXPECT_EQ(g.text("finalEnemyShowText"), "0/3");
        EXPECT_EQ(counter.myenemiesleft, 0);
        // The frame above and these 1.9 seconds stay just short of the two seconds, and the 0.2
        // after them goes past.
        g.seconds(1.9);
        EXPECT_FALSE(g.gm().isCompleted);
        g.seconds(0.2);
        EXPECT_TRUE(g.gm().isCompleted) << drop;
        EXPECT_TRUE(g.shown("pnLevelComplete"));
    }
}

// The last enemy falls and the player pauses at once: game time stands still while the panel is
// up, and the pending completion must not be taken up again in every frame of it.
TEST(EnemyCounter, APauseRightAfterTheLastKillPilesUpNoTimersAndCompletionFollowsTheResume) {
    GameWorld g;
    g.play(1);
    EnemyLeft::instance->myenemiesleft = 0;
    g.seconds(1);
    g.click("btn_pause");
    // Ten seconds' worth of frames with the clock stopped. Starting a timer in each of them would
    // leave hundreds of routines, far over the limit of 2.
    g.frames(600);
    EXPECT_LE(g.world.routineCount(), 2u);
    EXPECT_FALSE(g.gm().isCompleted);
    g.click("btn_resume");
    // One second had passed before the pause, so 0.9 more makes 1.9 and the next 0.2 makes 2.1.
    // The pause neither counts towards the wait nor starts it over.
    g.seconds(0.9);
    EXPECT_FALSE(g.gm().isCompleted);
    g.seconds(0.2);
    EXPECT_TRUE(g.gm().isCompleted);
}

// Hiding the counter's object ends the wait that was one second in. On its return the full two
// seconds run again: a wait that merely went on would complete the level within the 1.9 seconds.
TEST(EnemyCounter, ATimerEndedWithItsObjectIsStartedAgainWhenTheObjectReturns) {
    GameWorld g;
    g.play(1);
    EnemyLeft::instance->myenemiesleft = 0;
    g.seconds(1);
    GameObject& counter = EnemyLeft::instance->gameObject();
    counter.setActive(false);
    g.seconds(3);
    EXPECT_FALSE(g.gm().isCompleted);
    counter.setActive(true);
    g.seconds(1.9);
    EXPECT_FALSE(g.gm().isCompleted);
    g.seconds(0.2);
    EXPECT_TRUE(g.gm().isCompleted);
}

TEST(EnemyCounter, ALevelWithNoEnemiesCompletesTwoSecondsAfterItStarts) {
    // A copy is changed, so the shipped catalog that the other tests read keeps its enemies. Entry
    // 4 is level 5.
    auto catalog = std::make_shared<LevelCatalog>(*shippedLevels());
    catalog->levels[4].enemies.clear();
    GameWorld g;
    // This must come after the GameWorld is built, because the first GameWorld of a process
    // registers the shipped scene itself and would replace this one.
    registerGamePlayScene(catalog);
    g.play(5);
    g.seconds(2.1);
    EXPECT_TRUE(g.gm().isCompleted);
    // Puts the shipped levels back. The scene registry outlives this test, and later worlds do not
    // register the scene again.
    registerGamePlayScene();
}

TEST(DeadlyGround, OnlyThePlayerEnteringItLosesTheLevel) {
    GameWorld g;
    g.play(1);
    const LevelBox& deadly = shippedLevels()->levels[0].gameover[0];
    GameObject& enemy = g.object("Levels1/Enemy1");
    enemy.transform().setPosition(deadly.center);
    GameObject& thrown = g.world.createObject("crate");
    thrown.transform().setPosition(deadly.center + glm::vec3(0, 0.5f, 0));
    thrown.addComponent<SphereCollider>();
    // Without gravity the crate stays inside the box, so a trigger that reacts to any body would
    // have lost the level by the check below.
    thrown.addComponent<Rigidbody>().useGravity = false;
    g.frames(5);
    EXPECT_FALSE(g.gm().isOver);
    g.object("Player").transform().setPosition(deadly.center);
    g.frames(5);
    EXPECT_TRUE(g.gm().isOver);
    EXPECT_TRUE(g.shown("pnGameOver"));
}

// The renderer poses a soldier by the clip its AnimationPlayer plays: that clip must be the one of
// the soldier's state from the frame the state changes, start over on each change, and stop when
// the soldier dies.
TEST(SoldierPose, TheClipFollowsTheStateAndStopsAtDeath) {
    GameWorld g;
    g.play(1);
    std::vector<kits::Enemy*> soldiers = g.world.findObjectsOfType<kits::Enemy>();
    ASSERT_FALSE(soldiers.empty());
    auto anim = [](kits::Enemy* e) { return e->gameObject().getComponent<AnimationPlayer>(); };
    // A failed ASSERT leaves only this lambda, not the whole test. Dead soldiers are passed over,
    // since their clip has stopped.
    auto follows = [&](const char* when) {
        for (kits::Enemy* e : soldiers) {
            if (e->dead()) continue;
            ASSERT_NE(anim(e), nullptr) << e->gameObject().name;
            EXPECT_EQ(anim(e)->clip.name, kits::stateName(e->state()))
                << e->gameObject().name << " " << when;
            EXPECT_TRUE(anim(e)->isPlaying()) << e->gameObject().name << " " << when;
        }
    };
    follows("at start");

    // A shot heard nearby alerts them all at once, and each alert clip starts from its beginning.
    g.frames(30);
    // The noise changes states within the call. No frame runs before the times are read, because
    // one would already have moved the clips on from 0.
    kits::makeNoise(g.world, soldiers[0]->transform().position());
    for (kits::Enemy* e : soldiers) {
        if (e->state() == kits::EnemyState::Alert) {
            EXPECT_EQ(anim(e)->time(), 0.0f);
        }
    }
    // The loop above passes over soldiers who are not alert, so this makes sure that at least one
    // was checked.
    EXPECT_EQ(anim(soldiers[0])->clip.name, "Alert");
    follows("after the noise");

    // The fight runs its course through several states; every frame the clip keeps up.
    std::set<std::string> seen;
    // Stops early when the player is killed, as a lost level freezes the clock and nothing would
    // change any more.
    for (int i = 0; i < 600 && !g.gm().isOver; ++i) {
        g.frames(1);
        follows("in the fight");
        for (kits::Enemy* e : soldiers) seen.insert(anim(e)->clip.name);
    }
    // With a single clip throughout, the fight would have shown nothing about changes of state.
    EXPECT_GE(seen.size(), 2u);

    soldiers[0]->applyDamage(1e6f);
    EXPECT_FALSE(anim(soldiers[0])->isPlaying());
    // Checked again after a frame, so that an update cannot start the dead soldier's clip again.
    g.frames(1);
    EXPECT_FALSE(anim(soldiers[0])->isPlaying());
}
