// One purchase, one credit: the headless game against a real reference server, through the
// game's own shop and the server's payment page, with answers lost on the way, a full disk, and
// games stopped, killed, restarted and installed afresh on other data folders.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "backend/database.h"
#include "backend/game_server.h"
#include "backend/self_signed_certificate.h"
#include "backend/wall_clock.h"
#include "e2e/game_driver.h"

namespace {

using namespace e2e;

constexpr char kAccount[] = "buyer";
constexpr char kPassword[] = "buyer-pass-1";

// Passes a game's requests on to the server and loses the first "/orderList" answer that lists a
// paid order, as a phone going into a tunnel would: the server sent it, the game never read it.
class LossyProxy {
  public:
    LossyProxy(const gameserver::GameServer& upstream, const std::filesystem::path& dir)
        : files_(gameserver::SelfSignedCertificate::ensure(madeFolder(dir))),
          server_(files_.cert.c_str(), files_.key.c_str()),
          upstream_("127.0.0.1", upstream.port()) {
        upstream_.set_ca_cert_path(upstream.certificatePath().string().c_str());
        server_.Post(R"(/gameapi/.*)", [this](const httplib::Request& in, httplib::Response& out) {
            httplib::Headers headers;
            for (const char* name : {"X-Device-Id", "Idempotency-Key"})
                if (in.has_header(name)) headers.emplace(name, in.get_header_value(name));
            std::lock_guard lock(mutex_);
            auto answer = upstream_.Post(in.path.c_str(), headers, in.body, "application/json");
            if (!answer) {
                out.status = 502;
                return;
            }
            if (!dropped_ && in.path == "/gameapi/orderList" &&
                answer->body.find("\"paymentStatus\":1") != std::string::npos) {
                dropped_ = true;
                out.status = 502;  // what the game sees of an answer that never came
                return;
            }
            out.status = answer->status;
            out.set_content(answer->body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LossyProxy() {
        server_.stop();
        thread_.join();
    }
    json ready() const {
        return {{"base", "https://127.0.0.1:" + std::to_string(port_) + "/gameapi"},
                {"cert", files_.cert.string()}};
    }
    bool dropped() {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

  private:
    static const std::filesystem::path& madeFolder(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        return dir;
    }

    gameserver::CertificateFiles files_;
    httplib::SSLServer server_;
    std::mutex mutex_;
    httplib::SSLClient upstream_;  // under mutex_
    bool dropped_ = false;         // under mutex_
    int port_ = 0;
    std::thread thread_;
};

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
    std::unique_ptr<Game> start(const std::string& device, const json* through = nullptr) {
        return std::make_unique<Game>(through ? *through : ready_, folder_ / device);
    }
    // The first game registers the account; a registration signs in by itself.
    std::unique_ptr<Game> registerOn(const std::string& device, const json* through = nullptr) {
        auto game = start(device, through);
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
    static bool creditedTo(Game& game, int expected, int seconds = 30) {
        return game.until([&](const json& s) { return savedInt(s, "score") == expected; }, seconds,
                          "wait 1");
    }
    static bool banner(Game& game, const std::string& text) {
        // The banner's text is in the state only while it is shown.
        return game.until([&](const json& s) { return s["texts"].value("msgTxt", "") == text; }, 20,
                          "frames 5");
    }
    bool delivered(const std::string& order_no) {
        auto d = server_->database().deliveryOf(order_no);
        return d && d->delivered;
    }
    // The ordering game is no longer polling, a minute on.
    void aMinuteLater() { offset_ms_ += int64_t{61} * 1000; }
    // Polls for `seconds` of game time while the server's clock goes on as fast.
    void pollWithTheServer(Game& game, int seconds) {
        for (int i = 0; i < seconds; ++i) {
            offset_ms_ += 1000;
            game.send("wait 1");
            game.state();
        }
    }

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

TEST_F(Delivery, ALostListDelaysTheCoinsOnlyAndAnotherDeviceNeverGetsThem) {
    LossyProxy proxy(*server_, folder_ / "proxy");
    const json through = proxy.ready();
    auto phone = registerOn("phone", &through);
    auto tablet = loginOn("tablet");
    const std::string no = pay(order(*phone));
    ASSERT_TRUE(creditedTo(*phone, 5000));
    EXPECT_TRUE(proxy.dropped());
    keepPolling(*phone, 12);
    EXPECT_EQ(coins(*phone), 5000);
    EXPECT_TRUE(delivered(no));
    // The phone leaves the menu for a level; the tablet polls on for 80 s.
    phone.reset();
    pollWithTheServer(*tablet, 80);
    EXPECT_EQ(coins(*tablet), 0);
}

TEST_F(Delivery, AnOrderPaidWhileTheGameWasClosedArrivesSoonAfterItsNextStart) {
    auto phone = registerOn("phone");
    const std::string link = order(*phone);
    phone.reset();
    const std::string no = pay(link);
    const auto started = std::chrono::steady_clock::now();
    auto again = start("phone");
    inMenu(*again);
    ASSERT_TRUE(creditedTo(*again, 5000, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    keepPolling(*again, 6);
    EXPECT_TRUE(delivered(no));
}

// Killed at a random moment between the list, the credit, its flush and the acknowledgement, run
// after run on one device: every order is credited exactly once.
TEST_F(Delivery, KillsBetweenCreditFlushAndAcknowledgementNeverLoseOrDoubleACredit) {
    constexpr int kRuns = 10;
    std::mt19937 draw(20270105);
    std::vector<std::string> orders;
    auto phone = registerOn("phone");
    for (int run = 0; run < kRuns; ++run) {
        orders.push_back(pay(order(*phone)));
        // A few frames, each with a short pause in which the server answers, then kill -9.
        const int frames = std::uniform_int_distribution<int>(0, 400)(draw);
        for (int frame = 0; frame < frames; ++frame) {
            phone->send("frames 1");
            if (frame % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        phone->kill();
        phone.reset();
        phone = start("phone");
        inMenu(*phone);
        ASSERT_TRUE(creditedTo(*phone, 5000 * (run + 1))) << "run " << run;
    }
    keepPolling(*phone, 12);
    EXPECT_EQ(coins(*phone), 5000 * kRuns);
    for (const std::string& no : orders) EXPECT_TRUE(delivered(no)) << no;
}

// A small disk of the game's own (root only): the credit waits in memory while the disk is full,
// the player is told, and once there is room it is written and only then acknowledged.
TEST_F(Delivery, OnAFullDiskTheOrderIsCreditedOnceThereIsRoomAndThePlayerIsTold) {
    const std::filesystem::path disk = folder_ / "phone";
    std::filesystem::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    auto phone = registerOn("phone");
    const std::string link = order(*phone);
    // Everything the disk has left goes to another file.
    const std::filesystem::path filler = disk / "filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size())) {
        }
    }
    const std::string no = pay(link);
    ASSERT_TRUE(banner(*phone, "Progress can't be saved: the disk is full"));
    EXPECT_EQ(coins(*phone), 5000);  // in memory
    keepPolling(*phone, 12);
    EXPECT_FALSE(delivered(no)) << "acknowledged while its credit was not on disk";
    EXPECT_EQ(coins(*phone), 5000);

    std::filesystem::remove(filler);
    ASSERT_TRUE(banner(*phone, "Progress is saved again"));
    keepPolling(*phone, 12);
    EXPECT_TRUE(delivered(no));
    phone.reset();
    auto again = start("phone");
    EXPECT_EQ(coins(*again), 5000);
    inMenu(*again);
    keepPolling(*again, 12);
    EXPECT_EQ(coins(*again), 5000);
}

}  // namespace
