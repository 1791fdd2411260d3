// The game itself signs in against a real HTTPS server on loopback: the runner is driven line by
// line, so the frames go on while the server answers in real time.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/game_driver.h"
#include "server/tls_test_server.h"

namespace {

using namespace e2e;

class GameSignIn : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        std::ofstream(settings()) << json{
            {"server_base", server.base() + "/gameapi"},
            {"ca_file", server.caFile()}}.dump();
        server.respondWith(200, R"({"code":200,"msg":"welcome","data":{"sessionId":"e2e"}})");
    }
    std::filesystem::path settings() const { return folder.path() / "settings.json"; }
    std::filesystem::path dataDir() const { return folder.path() / "data"; }
    std::vector<std::string> flags() const {
        return {"--settings", settings().string(), "--data-dir", dataDir().string()};
    }

    // The sign-in ends with the main menu asked for: loaded once it exists, logged until then.
    static bool askedForMainMenu(const Game& game, const json& s) {
        return s["scene"] == "MainMenu" || game.logged("'MainMenu'");
    }

    tls_test::TempFolder folder;
    tls_test::Server server;
};

TEST_F(GameSignIn, TypedLoginBindsTheDeviceAndTheNextStartSignsInByItself) {
    {
        Game game(flags(), folder.path() / "game.err");
        json s = game.state();
        ASSERT_EQ(s["scene"], "Login");
        game.send("type accountInput ann");
        game.send("type passwordInput pa55");
        game.send("click loginBtn");
        ASSERT_TRUE(game.until([&](const json& st) { return askedForMainMenu(game, st); }));
        EXPECT_EQ(game.state()["saved"]["KEY_ACCOUNT"], "ann");
        // The password went to the credential vault, never to the saved state or the log.
        EXPECT_FALSE(game.state()["saved"].contains("KEY_PASSWORD"));
        for (const auto& l : game.log) EXPECT_EQ(l.find("pa55"), std::string::npos) << l;
    }
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.seen()[0].body, R"({"gameType":"QX","userName":"ann","password":"pa55"})");

    Game again(flags(), folder.path() / "game.err");
    ASSERT_TRUE(again.until([&](const json& st) { return askedForMainMenu(again, st); }));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.seen()[1].body, server.seen()[0].body);
}

TEST_F(GameSignIn, RefusedLoginKeepsTheLoginScreen) {
    server.respondWith(200, R"({"code":401,"msg":"wrong password"})");
    Game game(flags(), folder.path() / "game.err");
    game.send("type accountInput ann");
    game.send("type passwordInput nope");
    game.send("click loginBtn");
    ASSERT_TRUE(game.until(
        [](const json& st) { return st["texts"].value("msgTxt", "") == "wrong password"; }));
    json s = game.state();
    EXPECT_EQ(s["scene"], "Login");
    EXPECT_FALSE(s["saved"].contains("KEY_ACCOUNT"));
    EXPECT_FALSE(askedForMainMenu(game, s));
}

}  // namespace
