// The whole loop as a player goes through it, with the real programs: the reference server
// started as a script starts it, and the headless game driven line by line against it, from
// registration through the main menu, a top-up paid on the server's page and the shop, into
// level 1 and back to the menu.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/game_driver.h"

namespace {

using namespace e2e;

class WholeLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        folder_ =
            std::filesystem::temp_directory_path() / ("whole-loop-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "server");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(WholeLoop, RegisterShopPayPlayAndComeBackToTheMissionPanel) {
    Process serverProcess(
        {GAMESERVER_BINARY, "--port", "0", "--data-dir", (folder_ / "server").string()}, false,
        folder_ / "server.err");
    const std::string ready = serverProcess.readLine();
    ASSERT_FALSE(ready.empty()) << "the server did not say where it listens";
    const json server = json::parse(ready);
    const std::string base = server["base"];
    const std::string publicBase = base.substr(0, base.size() - std::string("/gameapi").size());

    Game game(server, folder_ / "game");
    json s = game.state();
    ASSERT_EQ(s["scene"], "Login");

    // Register; a registration signs in by itself and leads into the menu.
    game.send("click showRegisterBtn");
    game.send("type registerAccountInput looper");
    game.send("type registerPassword1 loop-pass-1");
    game.send("type registerPassword2 loop-pass-1");
    game.send("click registerBtn");
    ASSERT_TRUE(game.until([](const json& st) { return st["scene"] == "MainMenu"; }));
    game.send("frames 1");
    s = game.state();
    EXPECT_EQ(s["saved"]["KEY_ACCOUNT"], "looper");

    // A fresh device: consent first, the preview behind it.
    ASSERT_TRUE(shown(s, "PrivacyPolicyPan"));
    EXPECT_FALSE(shown(s, "Watch3DoBjectsCamera"));
    game.send("click btn_Accept");
    s = game.state();
    EXPECT_FALSE(shown(s, "PrivacyPolicyPan"));
    EXPECT_TRUE(shown(s, "Watch3DoBjectsCamera"));
    EXPECT_EQ(savedInt(s, "accept"), 1);

    // The chest of a fresh install is ready: 1000 coins, a grenade, a health pack.
    game.send("click DailyBonusPan");
    s = game.state();
    EXPECT_EQ(textOf(s, "ChestTimer"), "Ready!");
    game.send("click ChestButton");
    game.send("frames 1");
    s = game.state();
    EXPECT_EQ(textOf(s, "TotalCoins"), "1000");
    EXPECT_EQ(textOf(s, "TotalGrenades"), "1");
    EXPECT_EQ(textOf(s, "TotalHealth"), "1");
    game.send("wait 2.1");
    s = game.state();
    EXPECT_TRUE(shown(s, "MainmenuPanel"));

    // A 5000-coin pack: the game opens the server's payment page.
    game.send("click ShopPan");
    game.send("click RechargeForCoin5000");
    ASSERT_TRUE(game.until([&](const json&) { return !game.lastOpened().empty(); }));
    const std::string payLink = game.lastOpened();
    ASSERT_EQ(payLink.rfind(publicBase + "/", 0), 0u) << payLink;

    // Unpaid, a poll or two credit nothing.
    game.send("wait 6");
    s = game.state();
    EXPECT_EQ(textOf(s, "TotalCoins"), "1000");

    // Paid on the page, as the player's browser would.
    httplib::SSLClient payer("127.0.0.1", server["port"].get<int>());
    payer.set_ca_cert_path(server["cert"].get<std::string>().c_str());
    auto paid = payer.Post(payLink.substr(publicBase.size()).c_str(), "",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid) << httplib::to_string(paid.error());
    EXPECT_EQ(paid->status, 200);
    ASSERT_TRUE(game.until([](const json& st) { return textOf(st, "TotalCoins") == "6000"; }, 30,
                           "frames 30"));

    // Three grenades for 5000, then the pistol for a day with the chest's 1000. Out of the shop
    // between the two: the wallet keeps a tab's flag until no purchase panel is shown.
    game.send("click GrenadePan");
    game.send("frames 1");
    game.send("click GrenadePanel/DeductCoin5000");
    game.send("frames 1");
    s = game.state();
    EXPECT_EQ(textOf(s, "TotalCoins"), "1000");
    EXPECT_EQ(textOf(s, "TotalGrenades"), "4");
    game.send("click ShopBacktoMainMenuPan1");
    game.send("frames 1");
    game.send("click InventoryPan");
    game.send("frames 1");
    game.send("click GunPanel/DeductCoin1000");
    game.send("frames 1");
    s = game.state();
    // The counters sit in the upper panel, which the armory covers.
    EXPECT_EQ(savedInt(s, "score"), 0);
    EXPECT_EQ(savedInt(s, "Pistol"), 1);
    EXPECT_TRUE(shown(s, "PistolUnLocked"));
    EXPECT_FALSE(shown(s, "PistolLocked"));
    EXPECT_EQ(textOf(s, "PistolEndTime").rfind("Validity Period : ", 0), 0u)
        << textOf(s, "PistolEndTime");

    // Level 1, through the selection and loading screens, won by following its tutorial.
    const int coinsBefore = savedInt(s, "score");
    game.send("click InventoryBacktoMainMenuPan1");
    game.send("click PlayButton");
    game.send("frames 2");
    game.send("click levels1");
    game.send("click playbutton");
    ASSERT_TRUE(game.until([](const json& st) { return st["scene"] == "GamePlay"; }));
    game.send("frames 3");
    for (const char* step : {"axis Vertical 1", "frames 2", "axis Vertical 0", "wait 1.2",
                             "axis Mouse X 0.5", "frames 2", "axis Mouse X 0", "wait 1.2"})
        game.send(step);
    // The last hint is the grenade's: its throw uses one of the four.
    for (const char* control : {"Jump", "GunChange", "Fire", "HealthPack", "btnOpenBriefing",
                                "btnCloseBriefing", "Gernade"}) {
        game.send(std::string("click ") + control);
        game.send("wait 1.2");
    }
    s = game.state();
    ASSERT_TRUE(shown(s, "btn_Next"));
    const int coins = savedInt(s, "score");
    EXPECT_EQ(coins, coinsBefore);  // no soldier was killed, so no bounty

    // Next: the menu opens on the Elite Mission panel with the new balance.
    game.send("click btn_Next");
    game.send("frames 2");
    s = game.state();
    ASSERT_EQ(s["scene"], "MainMenu");
    EXPECT_TRUE(shown(s, "MissionsPanel"));
    EXPECT_TRUE(shown(s, "EliteMissionPanel"));
    EXPECT_FALSE(shown(s, "MainmenuPanel"));
    EXPECT_EQ(savedInt(s, "EliteMissionPanel"), 0);
    EXPECT_EQ(savedInt(s, "level"), 2);
    EXPECT_EQ(textOf(s, "TotalCoins"), std::to_string(coins));
    EXPECT_EQ(textOf(s, "TotalGrenades"), "3");
    // The consent is not asked again, and the password never reached the log.
    EXPECT_FALSE(shown(s, "PrivacyPolicyPan"));
    for (const auto& line : game.log) EXPECT_EQ(line.find("loop-pass-1"), std::string::npos);
}

}  // namespace
