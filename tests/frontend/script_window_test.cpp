#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frontend/desktop/frontend.h"
#include "support/case_name.h"
#include "window_fixture.h"

using namespace engine;

namespace {

using test_support::PrintTo;

class ScriptWindow : public WindowTest {
  protected:
    // Plays `lines` in a 640 x 360 window; the exit code, with what it printed.
    int play(const std::string& lines) {
        const std::filesystem::path file = temp.path / "play.script";
        std::ofstream(file) << lines;
        AppOptions options;
        options.width = 640;
        options.height = 360;
        options.script = file;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int code = runWindowed(world, options);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }
    std::string out, err;
};

// Counts the frames the world ran.
struct Frames : Component {
    int* count;
    explicit Frames(int* c) : count(c) {}
    void update() override { ++*count; }
};

// The runner's commands drive the window, and a screenshot writes what the window shows at
// that point of the script: the image moved between two pictures is in each where it was.
TEST_F(ScriptWindow, PlaysTheRunnersCommandsAndWritesScreenshots) {
    const glm::vec4 blue{0, 0, 1, 1};
    int count = 0;
    world.createObject("counter").addComponent<Frames>(&count);
    Image& logo = image(world, "logo", {320, 540}, {200, 100}, blue);
    const std::string before = (temp.path / "before.png").string();
    const std::string after = (temp.path / "after.png").string();
    struct Mover : Component {
        Image* logo;
        explicit Mover(Image* l) : logo(l) {}
        void update() override {
            if (world().input().getKeyDown("m"))
                logo->gameObject().transform().setPosition({960, 180, 0});
        }
    };
    world.createObject("mover").addComponent<Mover>(&logo);

    ASSERT_EQ(play("frames 3\nscreenshot " + before + "\nkey m\nstate\nscreenshot " + after +
                   "\nwait 0.5\n"),
              0)
        << err;
    EXPECT_EQ(count, 1 + 3 + 1 + 30);  // the first frame, then the script's
    Picture first = readPng(before), second = readPng(after);
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(second.height, 360);
    EXPECT_TRUE(looksLike(first.at({160, 90}), blue));
    EXPECT_FALSE(looksLike(first.at({480, 270}), blue));
    EXPECT_TRUE(looksLike(second.at({480, 270}), blue));
    EXPECT_FALSE(looksLike(second.at({160, 90}), blue));
    EXPECT_NE(out.find("\"logo\""), std::string::npos) << out;
}

struct BadScript {
    const char* name;
    std::string lines;
    const char* message;
};

class BadScriptWindow : public ScriptWindow, public ::testing::WithParamInterface<BadScript> {};

// A bad line stops the script with its line number and the exit code of the headless runner.
TEST_P(BadScriptWindow, StopsAtTheLineAndSaysWhy) {
    const BadScript& c = GetParam();
    EXPECT_EQ(play(c.lines), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadScriptWindow,
    ::testing::Values(
        BadScript{"unknown", "frames 1\njump\n", "script line 2: unknown command 'jump'"},
        BadScript{"noFile", "screenshot\n", "screenshot: missing the file name"},
        BadScript{"twoFiles", "screenshot a.png b.png\n", "screenshot: unexpected 'b.png'"},
        BadScript{"unwritable", "screenshot /nonexistent-folder/shot.png\n",
                  "script line 1: screenshot: "},
        BadScript{"runnerCheck", "frames -1\n", "frames: expected a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptWindow, AMissingScriptIsAnError) {
    AppOptions options;
    options.width = 640;
    options.height = 360;
    options.script = temp.path / "absent.script";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runWindowed(world, options), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot read script"),
              std::string::npos);
}

}  // namespace
