// The test programs keep the default data folders out of the player's home (tests/data_home.cpp):
// a program a test starts without a data folder of its own writes into the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "backend/command_line.h"
#include "platform/services/settings.h"

TEST(TestDataHome, TheDefaultDataFoldersLieInTheBuildTree) {
    const std::filesystem::path home = TEST_DATA_HOME;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(xdg, nullptr) << "the default data folders are the player's own";
    EXPECT_EQ(std::filesystem::path(xdg), home);
    EXPECT_EQ(engine::Settings::defaultDataDir(), home / "squadstrike");
    EXPECT_EQ(gameserver::CommandLine::defaultDataDir(), home / "squadstrike-server");
}
