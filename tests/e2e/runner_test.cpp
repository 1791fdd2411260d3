/*
 * Runs the game binary headless as a child process, handing it a complete script up front, and
 * judges the run afterwards by its exit code and output. A script that runs through ends with 0
 * and prints one JSON line per `state` command, which `states` parses in order. A bad script line,
 * option, scene or unparsable settings file ends with 2 and a message in `err`. Runs share no
 * saved data, because each data directory comes from a separate `tempDir` call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/game_driver.h"
#include "platform/services/store_backend.h"
#include "support/run_process.h"

namespace {

using e2e::shown;

std::filesystem::path tempDir() {
    // The process id keeps test processes running side by side apart; the random number separates
    // calls within one process.
    auto dir = std::filesystem::temp_directory_path() /
               ("runner-test-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    return dir;
}

// `extra` goes after the fixed options, so a test can add flags such as `--clock` but stays in the
// Demo scene. Use `runProcess` directly for another scene.
ProcessResult runDemo(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {GAME_BINARY, "--headless", "--scene",
                                     "Demo",      "--data-dir", tempDir().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return runProcess(argv, script);
}

// Parsing throws on a non-empty line that isn't JSON, so stray text on standard output fails the
// test too.
std::vector<nlohmann::json> states(const std::string& out) {
    std::vector<nlohmann::json> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.push_back(nlohmann::json::parse(line));
    return all;
}

}  // namespace

TEST(Runner, PlaysTheDemoSceneThroughEveryCommand) {
    auto r = runDemo(
        "state\n"
        "click btn_ShowPanel\n"
        "type nameField Ann Lee\n"
        "key space\n"
        "click btn_StartTimer\n"
        "wait 1.5\n"
        "state\n"
        "wait 0.6\n"
        "axis Mouse X -0.5\n"
        "frames 1\n"
        "pointer 10 10\n"
        "drag handle 300 200\n"
        "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto s = states(r.out);
    // Has to be an ASSERT: indexing `s` below would run past the end if a state were missing.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]["scene"], "Demo");
    EXPECT_FALSE(shown(s[0], "panel"));
    // Compares the whole array, so another disabled object in the Demo scene breaks this line.
    EXPECT_EQ(s[0]["disabled"], nlohmann::json::array({"locked"}));
    EXPECT_TRUE(shown(s[1], "panel"));
    EXPECT_EQ(s[1]["texts"]["greeting"], "Hello, Ann Lee!");
    EXPECT_EQ(s[1]["texts"]["keyCount"], "space pressed 1 times");
    EXPECT_FALSE(shown(s[1], "timerDone"));  // 2 s of game time not yet over
    // The waits add up: 1.5 s had passed at the second state, and 0.6 s more makes 2.1 s, past the
    // timer's 2 s.
    EXPECT_TRUE(shown(s[2], "timerDone"));
    EXPECT_EQ(s[2]["texts"]["axisText"], "Mouse X -0.50");
    EXPECT_EQ(s[2]["time_scale"], 1.0);
    EXPECT_TRUE(s[2]["saved"].is_object());
}

TEST(Runner, BadLinesStopTheRunWithTheirLineNumber) {
    struct Case {
        std::string script;
        std::string message;
    };
    // Messages are matched as fragments, so a case may leave out the line number or an upper
    // bound. Where a good line comes first, as in `frames 1` then `jump 3`, the expected number is
    // 2: counting starts at 1.
    const Case cases[] = {
        {"frames 1\njump 3\n", "script line 2: unknown command 'jump'"},
        {"click locked\n", "script line 1: \"locked\" is not interactable"},
        {"click secret\n", "script line 1: \"secret\" is hidden"},
        {"state\nclick nobody\n", "script line 2: no object named \"nobody\""},
        {"click title\n", "\"title\" is not a button"},
        {"frames many\n", "expected a number"},
        {"key notakey\n", "unknown key 'notakey'"},
        {"drag title 1 2\n", "\"title\" cannot be dragged"},
        {"state extra\n", "unexpected 'extra'"},
        {"axis Horizontal\n", "axis: expected a name and a value"},
        {"axis Mouse X fast\n", "expected a number for the axis value, got 'fast'"},
        // Counts that no frame counter holds, or that are no count at all, are not a no-op.
        {"wait 1e190\n", "wait: expected seconds from 0 to"},
        {"wait -2\n", "wait: expected seconds from 0 to"},
        {"wait inf\n", "expected a number for the seconds, got 'inf'"},
        {"frames 1e19\n", "frames: expected a whole number from 0 to 100000000, got '1e19'"},
        {"frames -1\n", "frames: expected a whole number from 0 to"},
        {"frames 2.5\n", "frames: expected a whole number from 0 to"},
        {"frames nan\n", "expected a number for the frame count, got 'nan'"},
        {"pointer 1e300 5\n", "expected x from -1000000 to 1000000, got '1e300'"},
        {"drag handle 5 -2e6\n", "expected y from -1000000 to 1000000, got '-2e6'"},
        {"axis Mouse X 1e300\n", "expected the axis value from -1000000 to 1000000"},
    };
    for (const auto& c : cases) {
        auto r = runDemo(c.script);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " gave: " << r.err;
    }
}

TEST(Runner, ClockSettingsAndSceneErrors) {
    auto dir = tempDir();
    // Broken JSON stops the start with exit code 2, whereas the unknown key and out-of-range
    // values below are reported and the run goes on.
    std::ofstream(dir / "bad.json") << "{ not json";
    auto bad = runDemo("state\n", {"--settings", (dir / "bad.json").string()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("bad.json"), std::string::npos);

    std::ofstream(dir / "odd.json") << R"({"maker_page": "https://example.org", "colour": "red"})";
    auto odd = runDemo("state\n", {"--settings", (dir / "odd.json").string()});
    ASSERT_EQ(odd.exitCode, 0) << odd.err;
    // The warning is read from the log inside the state line, where JSON escapes its quotes; hence
    // the backslash before each quote in the fragment.
    EXPECT_NE(odd.out.find("unknown settings key \\\"colour\\\""), std::string::npos) << odd.out;

    // Below the minimum, above the maximum, zero, negative, and a string that merely looks like a
    // number in range.
    for (const char* timeout : {"0.5", "7200", "0", "-3", "\"10\""}) {
        std::ofstream(dir / "timeout.json") << R"({"http_timeout": )" << timeout << "}";
        auto refused = runDemo("state\n", {"--settings", (dir / "timeout.json").string()});
        ASSERT_EQ(refused.exitCode, 0) << refused.err;
        EXPECT_NE(
            refused.out.find("\\\"http_timeout\\\" must be a number of seconds from 1 to 3600"),
            std::string::npos)
            << timeout << ": " << refused.out;
    }
    // The lower bound itself is accepted, so the key must not appear in the log.
    std::ofstream(dir / "timeout.json") << R"({"http_timeout": 1})";
    auto accepted = runDemo("state\n", {"--settings", (dir / "timeout.json").string()});
    EXPECT_EQ(accepted.out.find("http_timeout"), std::string::npos) << accepted.out;

    auto clock = runDemo("frames 1\nwait 2\nstate\n", {"--clock", "1000"});
    ASSERT_EQ(clock.exitCode, 0) << clock.err;
    // Starting at 1000, the 2 s wait gives 1002; the single frame before it doesn't tip the shown
    // seconds over to 1003.
    EXPECT_EQ(states(clock.out)[0]["texts"]["clockText"], "1002");

    auto unknown = runProcess(
        {GAME_BINARY, "--headless", "--scene", "Nowhere", "--data-dir", tempDir().string()},
        "state\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("Nowhere"), std::string::npos);

    auto flag = runProcess({GAME_BINARY, "--headless", "--bogus"});
    EXPECT_EQ(flag.exitCode, 2);
    EXPECT_NE(flag.err.find("unknown option --bogus"), std::string::npos);
}

// Password fields read as the window shows them: one star a character, never the password.
TEST(Runner, StateMasksPasswordFields) {
    auto r = runProcess({GAME_BINARY, "--headless", "--data-dir", tempDir().string()},
                        "frames 2\n"
                        "type accountInput ann\n"
                        "type passwordInput h\xC3\xBCnter22\n"
                        "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto s = states(r.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["scene"], "Login");
    EXPECT_EQ(s[0]["texts"]["accountInput"], "ann");
    // Eight stars for eight characters: the ü takes two bytes, so counting bytes would give nine.
    EXPECT_EQ(s[0]["texts"]["passwordInput"], "********");
    // Searches for the ASCII tail, which is found however the output writes the ü.
    EXPECT_EQ(r.out.find("nter22"), std::string::npos);
}

// A plain password an earlier installation left in the save file reads as stars in "saved" too.
TEST(Runner, StateMasksAPlainPasswordLeftInTheSaveFile) {
    const auto dir = tempDir();
    {
        // The inner scope destroys the backend before the game starts on the same `save.db`.
        engine::SqliteStoreBackend file(dir / "save.db");
        const engine::SaveValue account{std::string("ann")}, password{std::string("pl\xC3\xA4in1")};
        // The changes hold pointers to the values, so `account` and `password` must outlive the
        // commit.
        const engine::StoreChange changes[] = {{"KEY_ACCOUNT", &account},
                                               {"KEY_PASSWORD", &password}};
        file.commit(changes);
    }
    auto r = runProcess({GAME_BINARY, "--headless", "--scene", "Demo", "--data-dir", dir.string()},
                        "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto s = states(r.out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["saved"]["KEY_ACCOUNT"], "ann");
    // Six stars for seven bytes, as the ä is one character.
    EXPECT_EQ(s[0]["saved"]["KEY_PASSWORD"], "******");
    EXPECT_EQ(r.out.find("in1"), std::string::npos);
}
