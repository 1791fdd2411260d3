// The keyboard speed keys and the auto-fire switch of the play screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/world_fixture.h"
#include "controls/auto_fire_btn.h"
#include "controls/key_press_paused.h"
#include "levels/game_manager.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace {

// A world holding only the speed-key component, with no GameManager. The constructor runs one
// frame, so each test presses its keys on a component that has already been through a frame.
struct Speed : HeadlessWorld {
    KeyPressPaused* keys;
    Speed() {
        keys = &world.createObject("KeyPressPaused").addComponent<KeyPressPaused>();
        frames(1);
    }
    // Queues the whole list before running a single frame, so the component meets all the keys at
    // once and their order in the list cannot decide the winner.
    void press(const std::vector<std::string>& down) {
        for (const auto& k : down) world.input().pressKey(k);
        frames(1);
    }
};

}  // namespace

TEST(KeyPressPaused, EachKeySetsItsSpeedAndTheFirstInOrderWins) {
    struct Case {
        std::vector<std::string> keys;
        float before;
        float after;
    };
    // The keys rank 7, 8, 9, 0: "9" with "8" gives 0.05 although 9 is listed first, and "0" with
    // "9" gives 0.3. Where a key should act, the starting scale differs from the result, so a
    // press that did nothing would fail.
    const Case cases[] = {
        {{"7"}, 1, 0},         {{"8"}, 1, 0.05f},  {{"9"}, 1, 0.3f},
        {{"0"}, 0, 1},         {{"7", "0"}, 1, 0}, {{"9", "8"}, 1, 0.05f},
        {{"0", "9"}, 0, 0.3f}, {{}, 0.3f, 0.3f},   {{"1", "a"}, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        Speed s;
        s.world.clock().setTimeScale(c.before);
        s.press(c.keys);
        EXPECT_FLOAT_EQ(s.world.clock().timeScale(), c.after);
    }
}

TEST(KeyPressPaused, HoldingAKeyDoesNotRepeatIt) {
    Speed s;
    s.world.input().holdKey("9", true);
    s.frames(1);
    EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 0.3f);
    s.world.clock().setTimeScale(1);  // a resume while 9 is still held
    s.frames(3);
    EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 1);
}

TEST(KeyPressPaused, KeysSetInTheSceneReplaceTheDefaults) {
    Speed s;
    // Changed after the first frame, so this also shows that the key name is not fixed at start.
    s.keys->motionSlow0 = "p";
    s.press({"7"});
    EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 1);
    s.press({"p"});
    EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 0);
}

TEST(KeyPressPaused, WorksWhilePausedAndStopsGameTime) {
    Speed s;
    s.world.clock().setTimeScale(0);  // a pause panel
    s.press({"9"});
    EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 0.3f);
    // One more frame, run at the new scale from its beginning: a 1/60 s step times 0.3 is 0.005 s
    // of game time.
    s.frames(1);
    EXPECT_FLOAT_EQ(s.world.clock().deltaTime(), 0.3f / 60);
}

TEST(KeyPressPaused, DoesNothingOnceTheLevelIsWonOrLost) {
    for (bool won : {false, true}) {
        Speed s;
        auto& gm = s.world.createObject("GameManager").addComponent<GameManager>();
        s.frames(1);
        s.press({"9"});  // in play the keys work
        EXPECT_FLOAT_EQ(s.world.clock().timeScale(), 0.3f);
        if (won)
            gm.LevelComplete();
        else
            gm.GameOver();
        // Read back instead of assumed. The keys below would set 1, 0 and 0.05, so whatever this
        // value is, at least two of them would change it if they still worked.
        const float ended = s.world.clock().timeScale();
        for (const char* key : {"0", "7", "8"}) {
            s.press({key});
            EXPECT_FLOAT_EQ(s.world.clock().timeScale(), ended) << key << (won ? " won" : " lost");
        }
    }
}

TEST(AutoFireBtn, HidesAndSwitchesOffTheSwitchOnceAtStart) {
    HeadlessWorld h;
    auto& sw = h.world.createObject("autoFire").addComponent<engine::Toggle>();
    // Starts on, so that switching it off is a real change; the listener must then record exactly
    // one false.
    sw.isOn = true;
    std::vector<bool> changes;
    sw.onValueChanged.add([&](bool on) { changes.push_back(on); });
    h.world.createObject("AutoFireBtn").addComponent<AutoFireBtn>().autoFire = engine::handle(sw);
    h.frames(1);
    EXPECT_FALSE(sw.gameObject().activeSelf());
    EXPECT_FALSE(sw.isOn);
    EXPECT_EQ(changes, std::vector<bool>{false});

    // Whatever the scene does with it later stays.
    sw.gameObject().setActive(true);
    sw.setIsOn(true);
    // Several frames, since hiding the switch again on a later one would undo the scene's change.
    h.frames(3);
    EXPECT_TRUE(sw.gameObject().activeSelf());
    EXPECT_TRUE(sw.isOn);
}

TEST(AutoFireBtn, WithoutItsSwitchTheErrorIsLoggedAndTheFrameGoesOn) {
    HeadlessWorld h;
    // The autoFire handle stays unset. Reaching the log check at all shows that the error did not
    // escape from the frames.
    h.world.createObject("AutoFireBtn").addComponent<AutoFireBtn>();
    h.frames(2);
    EXPECT_TRUE(h.log.containsError("AutoFireBtn"));
}
