#include <gtest/gtest.h>

#include <functional>

#include "window_fixture.h"

using namespace engine;

namespace {

using IdleDraw = WindowTest;

// A still screen is drawn again only once a second; a change of what it shows, input, a
// focused field's blinking caret or the activity indicator bring the next frame at once.
TEST_F(IdleDraw, AStillScreenIsDrawnOnceASecondAndAChangeAtOnce) {
    open();
    Text& label = placed(world, "label", {640, 600}).addComponent<Text>();
    label.text = "hello";
    button(world, "ok", {640, 200}, {200, 60});
    auto& field = placed(world, "field", {640, 400}).addComponent<InputField>();
    field.size = {400, 60};
    // Frames of 1/60 s; how many of them wanted drawing.
    auto drawnIn = [&](int n) {
        int drawn = 0;
        for (int i = 0; i < n; ++i) {
            window->step(1.0f / 60);
            if (window->wantsDraw()) ++drawn;
        }
        return drawn;
    };
    drawnIn(30);  // the window's first news and frames
    label.text = "start";
    EXPECT_EQ(drawnIn(150), 3);  // the change, then at 1 s and 2 s

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"text", [&] { label.text = "bye"; }},
        {"moved",
         [&] {
             label.transform().setPosition({600, 600, 0});
         }},
        {"colour",
         [&] {
             label.color = {1, 0, 0, 1};
         }},
        {"hidden", [&] { label.gameObject().setActive(false); }},
        {"a key", [&] { press(SDLK_x); }},
        {"the pointer",
         [&] {
             mouseMove(at({100, 100}), {1, 1});
         }},
    };
    for (const Change& c : changes) {
        drawnIn(61);
        c.make();
        window->step(1.0f / 60);
        EXPECT_TRUE(window->wantsDraw()) << c.what;
        EXPECT_FALSE(window->wantsDraw()) << c.what << ": drawn once, not again";
    }

    click(at({640, 400}));  // the caret blinks: a frame each half second
    drawnIn(2);
    const int blinking = drawnIn(150);
    EXPECT_GE(blinking, 4);
    EXPECT_LE(blinking, 5);
    press(SDLK_RETURN);
    drawnIn(2);
    EXPECT_LE(drawnIn(150), 3);

    world.platform().startActivityIndicator(ActivityIndicatorStyle::Large);
    EXPECT_EQ(drawnIn(30), 30);
}

}  // namespace
