#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "frontend/desktop/frontend.h"
#include "support/case_name.h"
#include "window_fixture.h"

using namespace engine;

namespace {

using test_support::PrintTo;

// Counts its frames and, at a chosen frame, ends the game the way a player would.
struct FrameCounter : Component {
    // None leaves the end to the frame limit in the options.
    enum class Ending { None, QuitButton, CloseWindow };
    int* frames;
    Ending ending;
    int at;
    FrameCounter(int* f, Ending e, int n) : frames(f), ending(e), at(n) {}
    void update() override {
        // Counts first and then compares, so the ending fires once, in update number `at`; with 0
        // it never fires, as the first update already makes the count 1.
        if (++*frames != at) return;
        if (ending == Ending::QuitButton) world().platform().quitRequested = true;
        if (ending == Ending::CloseWindow) {
            // Goes through SDL's event queue, as a closed window does, so the loop has to read it
            // there; the quit button sets a flag on the platform instead.
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    }
};

using RunWindowedTest = WindowTest;

TEST_F(RunWindowedTest, ScreenshotFlagWritesThePictureAfterTheFrames) {
    const glm::vec4 blue{0, 0, 1, 1};
    int frames = 0;
    world.createObject("counter").addComponent<FrameCounter>(&frames, FrameCounter::Ending::None,
                                                             0);
    image(world, "logo", {320, 540}, {200, 100}, blue);
    AppOptions options;
    options.width = 640;
    options.height = 360;
    options.screenshot = temp.path / "shot.png";
    options.frames = 4;

    EXPECT_EQ(runWindowed(world, options), 0);
    EXPECT_EQ(frames, 4);
    Picture p = readPng(options.screenshot);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 360);
    // Reference y runs up and picture rows run down, so the row is (720 - 540) / 2 = 90.
    EXPECT_TRUE(looksLike(p.at({160, 90}), blue));  // (320, 540) at half size
    // A finished screenshot leaves no partial file beside it.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "shot.png.partial"));
}

// --safe-area keeps the widgets clear of insets, as a phone's notch would have them.
TEST_F(RunWindowedTest, TheSafeAreaKeepsAnEdgeWidgetClearOfItsInset) {
    const glm::vec4 blue{0, 0, 1, 1};
    Image& badge = image(world, "badge", {100, 360}, {100, 100}, blue);
    badge.anchor = {0, 0.5f};
    AppOptions options;
    options.width = 640;
    options.height = 360;
    options.safeArea = {100, 0, 0, 0};
    options.screenshot = temp.path / "shot.png";
    options.frames = 2;

    EXPECT_EQ(runWindowed(world, options), 0);
    Picture p = readPng(options.screenshot);
    const frontend::WindowBox where =
        frontend::ScreenMapping(640, 360, options.safeArea).box(badge.rect(), badge.anchor);
    EXPECT_GE(where.min.x, 100);
    EXPECT_TRUE(looksLike(p.at((where.min + where.max) / 2.0f), blue));
    // Where it would show without the inset, there is nothing.
    EXPECT_FALSE(looksLike(p.at({50, 180}), blue));
}

// Lets GoogleTest name the parameter in its output; it tells apart the two values QuitTest is
// given.
void PrintTo(FrameCounter::Ending ending, std::ostream* os) {
    *os << (ending == FrameCounter::Ending::QuitButton ? "QuitButton" : "CloseWindow");
}

class QuitTest : public WindowTest, public ::testing::WithParamInterface<FrameCounter::Ending> {};

// The ending comes during the third update and no fourth may follow, for the flag and for the
// queued event alike.
TEST_P(QuitTest, EndsTheLoopAtOnce) {
    int frames = 0;
    world.createObject("counter").addComponent<FrameCounter>(&frames, GetParam(), 3);
    AppOptions options;
    EXPECT_EQ(runWindowed(world, options), 0);
    EXPECT_EQ(frames, 3);
}

INSTANTIATE_TEST_SUITE_P(Endings, QuitTest,
                         ::testing::Values(FrameCounter::Ending::QuitButton,
                                           FrameCounter::Ending::CloseWindow));

// Restores an environment variable when it goes.
struct EnvOverride {
    std::string name;
    std::optional<std::string> old;
    EnvOverride(std::string n, const char* value) : name(std::move(n)) {
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        if (const char* v = std::getenv(name.c_str())) old = v;
        setenv(name.c_str(), value, 1);
    }
    // A variable that was not set before is removed again, not left empty, since programs can
    // treat the two differently.
    ~EnvOverride() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// One way for the run to fail, with a piece of the message that must reach stderr.
struct FailureCase {
    const char* name;
    int width;
    const char* screenshot;  // relative to the scratch folder
    const char* display;     // nullptr: the test display; "": none at all
    const char* message;
};

class RunWindowedFailure : public WindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunWindowedFailure, SaysWhyAndFails) {
    const FailureCase& c = GetParam();
    // Built in place with emplace: a temporary copy would restore the variable as soon as it was
    // destroyed. Both stay empty when the case keeps the test display, and otherwise restore at
    // the end of the test.
    std::optional<EnvOverride> display, driver;
    if (c.display) {
        // For a named display the x11 driver is named too, so that SDL tries that display and does
        // not turn to another driver.
        display.emplace("DISPLAY", c.display);
        // With none at all SDL picks its driver itself, as it does for a player.
        driver.emplace("SDL_VIDEODRIVER", *c.display ? "x11" : "");
    }
    AppOptions options;
    options.width = c.width;
    options.height = 360;
    // An empty name leaves the option unset; joined to the scratch folder it would name the folder
    // itself.
    if (*c.screenshot) options.screenshot = temp.path / c.screenshot;
    options.frames = 1;

    ::testing::internal::CaptureStderr();
    int code = runWindowed(world, options);
    // Ends the capture before the checks, so that their own output is not swallowed.
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunWindowedFailure,
    ::testing::Values(FailureCase{"no_such_folder", 640, "missing/shot.png", nullptr,
                                  "cannot write"},
                      FailureCase{"empty_window", 0, "", nullptr, "window size must be positive"},
                      FailureCase{"no_display", 640, "", ":31999", "cannot open a window"},
                      // SDL would fall back to drawing into memory, unseen, at full speed.
                      FailureCase{"display_unset", 640, "", "", "no display to open a window on"}),
    [](const auto& info) { return std::string(info.param.name); });

// A driver that offers only an older OpenGL (Mesa told to claim 2.1) gets a clear refusal.
TEST_F(RunWindowedTest, WithoutOpenGl33SaysSoAndFails) {
    // Has to be in place before runWindowed, as Mesa looks at it when the OpenGL context is made.
    EnvOverride version("MESA_GL_VERSION_OVERRIDE", "2.1");
    AppOptions options;
    options.width = 640;
    options.height = 360;
    options.frames = 1;
    ::testing::internal::CaptureStderr();
    int code = runWindowed(world, options);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("this game needs OpenGL 3.3"), std::string::npos) << err;
}

using MemoryDriverTest = WindowTest;

// Drawing into memory is still there for a caller who names that driver.
TEST_F(MemoryDriverTest, OpensWhenAskedForByName) {
    EnvOverride display("DISPLAY", "");
    // DISPLAY is as empty as in the display_unset case, which is refused; naming the driver is
    // what makes the difference.
    EnvOverride driver("SDL_VIDEODRIVER", "offscreen");
    std::string error;
    EXPECT_NE(frontend::GameWindow::open(world, 640, 360, error), nullptr) << error;
}

}  // namespace
