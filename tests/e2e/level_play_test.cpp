// From the level-selection screen through the loading scene into level 1, won by following its
// tutorial to the end, and on with Next: the headless game as a player would drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_process.h"

namespace {

std::vector<nlohmann::json> states(const std::string& out) {
    std::vector<nlohmann::json> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') all.push_back(nlohmann::json::parse(line));
    return all;
}

bool shown(const nlohmann::json& s, const std::string& name) {
    for (const auto& n : s["shown"])
        if (n == name) return true;
    return false;
}

bool logged(const nlohmann::json& s, const std::string& fragment) {
    for (const auto& l : s["log"])
        if (l.get<std::string>().find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(LevelPlay, LevelOneIsPickedLoadedWonThroughItsTutorialAndLeftWithNext) {
    auto dir = std::filesystem::temp_directory_path() / ("level-play-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string script =
        "state\n"
        "click levels1\n"
        "state\n"
        "click playbutton\n"
        "frames 3\n"
        "state\n";
    // Each hint goes when its control is used; the next one shows a second later.
    script += "axis Vertical 1\nframes 2\naxis Vertical 0\nwait 1.2\n";
    script += "axis Mouse X 0.5\nframes 2\naxis Mouse X 0\nwait 1.2\n";
    for (const char* control :
         {"Jump", "GunChange", "Fire", "HealthPack", "btnOpenBriefing", "btnCloseBriefing"})
        script += std::string("click ") + control + "\nwait 1.2\n";
    script +=
        "state\n"
        "click Gernade\n"
        "wait 1.2\n"
        "state\n"
        "click btn_Next\n"
        "frames 2\n"
        "state\n";
    auto r = runProcess(
        {GAME_BINARY, "--headless", "--scene", "LevelSelection", "--data-dir", dir.string()},
        script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto s = states(r.out);
    ASSERT_EQ(s.size(), 6u) << r.out;

    EXPECT_EQ(s[0]["scene"], "LevelSelection");
    EXPECT_TRUE(shown(s[0], "levels1"));

    EXPECT_TRUE(shown(s[1], "MissionsSelection1"));
    EXPECT_NE(s[1]["disabled"].dump().find("\"levels2\""), std::string::npos);
    EXPECT_EQ(s[1]["saved"]["level"], 1);

    EXPECT_EQ(s[2]["scene"], "GamePlay");
    EXPECT_TRUE(shown(s[2], "Levels1"));
    EXPECT_EQ(s[2]["texts"]["finalEnemyShowText"], "3/3");
    EXPECT_TRUE(shown(s[2], "tutorials1"));

    // Eight hints done, the last one showing; the level goes on.
    EXPECT_TRUE(shown(s[3], "tutorials9"));
    EXPECT_FALSE(shown(s[3], "pnLevelComplete"));

    EXPECT_TRUE(shown(s[4], "pnLevelComplete"));
    EXPECT_TRUE(shown(s[4], "btn_Next"));
    EXPECT_TRUE(logged(s[4], "Level Complete"));
    EXPECT_EQ(s[4]["saved"]["levelUnlock"], 2);

    EXPECT_EQ(s[5]["saved"]["level"], 2);
    // The main menu takes the level's request for its mode panel and clears it.
    EXPECT_EQ(s[5]["scene"], "MainMenu");
    EXPECT_TRUE(shown(s[5], "EliteMissionPanel"));
    EXPECT_FALSE(shown(s[5], "MainmenuPanel"));
    EXPECT_EQ(s[5]["saved"]["EliteMissionPanel"], 0);
    std::filesystem::remove_all(dir);
}
