// One purchase, one credit: the headless game against a real reference server, through the
// game's own shop and the server's payment page, with games stopped, killed, restarted and
// installed afresh on other data folders.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/database.h"
#include "backend/game_server.h"
#include "backend/wall_clock.h"
#include "e2e/game_driver.h"

namespace {

using namespace e2e;

constexpr char kAccount[] = "buyer";
constexpr char kPassword[] = "buyer-pass-1";

class Delivery : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        folder_ = std::filesystem::temp_directory_path() / ("delivery-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        gameserver::ServerOptions options;
        options.port = 0;
        options.data_dir = folder_ / "server";
        options.config.argon2_opslimit = 1;
        options.config.argon2_memlimit = 8192;
        options.config.access_log = (folder_ / "access.log").string();
        options.clock = [this] { return gameserver::nowMs() + offset_ms_.load(); };
        server_ = std::make_unique<gameserver::GameServer>(options);
        server_->start();
        ready_ = {{"base", server_->apiBase()}, {"cert", server_->certificatePath().string()}};
    }
    void TearDown() override {
        server_->stop();
        std::filesystem::remove_all(folder_);
    }

    // A game on its own data folder: a device, or a fresh install on one.
    std::unique_ptr<Game> start(const std::string& device) {
        auto game = std::make_unique<Game>(ready_, folder_ / device);
        return game;
    }
    // The first game registers the account; a registration signs in by itself.
    std::unique_ptr<Game> registerOn(const std::string& device) {
        auto game = start(device);
        game->send("click showRegisterBtn");
        game->send(std::string("type registerAccountInput ") + kAccount);
        game->send(std::string("type registerPassword1 ") + kPassword);
        game->send(std::string("type registerPassword2 ") + kPassword);
        game->send("click registerBtn");
        inMenu(*game);
        return game;
    }
    // Another device signs in with the account's name and password.
    std::unique_ptr<Game> loginOn(const std::string& device) {
        auto game = start(device);
        game->send(std::string("type accountInput ") + kAccount);
        game->send(std::string("type passwordInput ") + kPassword);
        game->send("click loginBtn");
        inMenu(*game);
        return game;
    }
    // A game started again on its folder signs in by itself.
    static void inMenu(Game& game) {
        ASSERT_TRUE(game.until([](const json& s) { return s["scene"] == "MainMenu"; }));
        game.send("frames 1");
        if (shown(game.state(), "PrivacyPolicyPan")) game.send("click btn_Accept");
    }

    // A 5000-coin pack ordered in the shop; the pay link the game opened.
    static std::string order(Game& game) {
        game.send("click ShopPan");
        game.send("click RechargeForCoin5000");
        EXPECT_TRUE(game.until([&](const json&) { return !game.lastOpened().empty(); }));
        return game.lastOpened();
    }
    // Paid on the server's page, as the player's browser would; the order's number.
    std::string pay(const std::string& link) {
        httplib::SSLClient payer("127.0.0.1", server_->port());
        payer.set_ca_cert_path(server_->certificatePath().string().c_str());
        auto paid = payer.Post(link.substr(server_->publicBase().size()).c_str(), "",
                               "application/x-www-form-urlencoded");
        EXPECT_TRUE(paid && paid->status == 200);
        const std::string page = paid ? paid->body : "";
        const auto at = page.find("ORD");
        return at == std::string::npos ? "" : page.substr(at, page.find('<', at) - at);
    }

    static int coins(Game& game) { return savedInt(game.state(), "score"); }
    // Polls for `seconds` of game time, every reply handled.
    static void keepPolling(Game& game, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            game.send("wait 1");
            game.state();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static bool creditedTo(Game& game, int expected) {
        return game.until([&](const json& s) { return savedInt(s, "score") == expected; }, 30,
                          "wait 1");
    }
    bool delivered(const std::string& order_no) {
        auto d = server_->database().deliveryOf(order_no);
        return d && d->delivered;
    }
    // The ordering game is no longer polling, a minute on.
    void aMinuteLater() { offset_ms_ += int64_t{61} * 1000; }

    std::filesystem::path folder_;
    std::atomic<int64_t> offset_ms_{0};
    std::unique_ptr<gameserver::GameServer> server_;
    json ready_;
};

TEST_F(Delivery, TheOrderingGameIsCreditedOnceAndNoOtherDeviceOrReinstallIsCredited) {
    auto phone = registerOn("phone");
    auto tablet = loginOn("tablet");  // signed in on a second device at the same time
    const std::string no = pay(order(*phone));
    ASSERT_FALSE(no.empty());
    ASSERT_TRUE(creditedTo(*phone, 5000));
    keepPolling(*phone, 12);
    EXPECT_EQ(coins(*phone), 5000);
    EXPECT_TRUE(delivered(no));
    keepPolling(*tablet, 12);
    EXPECT_EQ(coins(*tablet), 0);

    // A fresh data folder on the phone (a reinstall, a new save) and a third device.
    phone.reset();
    aMinuteLater();
    for (const char* device : {"phone-reinstalled", "laptop"}) {
        auto fresh = loginOn(device);
        keepPolling(*fresh, 12);
        EXPECT_EQ(coins(*fresh), 0) << device;
    }
}

TEST_F(Delivery, AnOrderOfAGameThatStoppedGoesToTheNewestSession) {
    auto phone = registerOn("phone");
    const std::string link = order(*phone);
    phone.reset();  // closed while the browser is open
    const std::string no = pay(link);
    aMinuteLater();
    auto again = start("phone");  // started again, it signs in anew
    inMenu(*again);
    ASSERT_TRUE(creditedTo(*again, 5000));
    keepPolling(*again, 12);
    EXPECT_EQ(coins(*again), 5000);
    EXPECT_TRUE(delivered(no));
}

TEST_F(Delivery, AGameKilledBetweenTheListAndItsFlushIsCreditedOnItsNextSession) {
    auto phone = registerOn("phone");
    const std::string no = pay(order(*phone));
    // Frame by frame, with a pause after each in which the server answers; the game reads an
    // answer only within a frame, so one listed in a pause is killed before it is read.
    auto listed = [&] { return server_->database().deliveryOf(no)->device.has_value(); };
    bool caught = false;
    for (int frame = 0; frame < 1200 && !caught; ++frame) {
        phone->send("frames 1");
        ASSERT_EQ(coins(*phone), 0) << "the list was read before the game could be killed";
        for (int ms = 0; ms < 10 && !caught; ++ms) {
            caught = listed();
            if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(caught);
    phone->kill();
    phone.reset();

    auto again = start("phone");
    EXPECT_EQ(coins(*again), 0) << "the killed game flushed no credit";
    inMenu(*again);
    aMinuteLater();
    ASSERT_TRUE(creditedTo(*again, 5000));
    keepPolling(*again, 12);
    EXPECT_EQ(coins(*again), 5000);
    EXPECT_TRUE(delivered(no));
}

}  // namespace
