// Level one played headless: its soldiers find a player who only stands at the spawn, and its
// tutorial takes the keys as it takes the buttons.
#include <gtest/gtest.h>

#include "kits/enemy.h"
#include "kits/player_health.h"
#include "levels/game_fixture.h"
#include "levels/tutorial.h"

TEST(LevelOne, APlayerStandingStillAtTheSpawnIsEventuallyKilled) {
    GameWorld g;
    g.play(1);
    auto& health = g.component<kits::PlayerHealth>("Player");
    double seconds = 0;
    while (health.hitPoints > 1 && seconds < 240) {
        g.seconds(1);
        seconds += 1;
    }
    EXPECT_LE(health.hitPoints, 1) << "still alive after " << seconds << " s";
}

TEST(LevelOne, TheTutorialAdvancesOnTheKeysAsOnTheButtons) {
    GameWorld g;
    g.play(1);
    auto& tutorial = g.component<Tutorial>("Levels1/Tutorial");
    auto& in = g.world.input();
    in.setAxis("Vertical", 1);
    g.frames(2);
    in.setAxis("Vertical", 0);
    g.seconds(1.5);
    in.setAxis("Mouse X", 0.5f);
    g.frames(2);
    in.setAxis("Mouse X", 0);
    g.seconds(1.5);
    ASSERT_EQ(tutorial.count, 2);
    int step = 2;
    for (const char* key : {"space", "q", "f", "h"}) {
        in.pressKey(key);
        g.seconds(1.5);
        EXPECT_EQ(tutorial.count, ++step) << key;
    }
    in.pressKey("g");  // not due yet: the briefing comes first
    g.seconds(1.5);
    EXPECT_EQ(tutorial.count, step);
}
