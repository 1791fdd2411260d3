// The whole loop as a player goes through it, with the real programs: the reference server
// started as a script starts it, and the headless game driven line by line against it, from
// registration through the main menu, a top-up paid on the server's page and the shop, into
// level 1 and back to the menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A program started with pipes on its standard input and output and its errors in a file;
// killed and reaped when dropped.
class Process {
  public:
    Process(std::vector<std::string> argv, bool feedInput, const std::filesystem::path& errors) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (feedInput) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        out_ = out[0];
        if (feedInput) {
            to_ = fdopen(in[1], "w");
        } else {
            close(in[1]);
        }
        if (failed) throw std::runtime_error("cannot start " + argv[0]);
        signal(SIGPIPE, SIG_IGN);
    }
    ~Process() {
        if (to_) std::fclose(to_);  // end of script: the game ends by itself
        if (!to_ || !exitsWithin(std::chrono::seconds(5))) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }
    // The next line of standard output; empty when none comes within `wait`.
    std::string readLine(std::chrono::seconds wait = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + wait;
        while (true) {
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[65536];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return "";
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }

  private:
    bool exitsWithin(std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    FILE* to_ = nullptr;
    std::string pending_;
};

// The headless game, one script line at a time, so the frames go on while the server answers
// in real time.
class Game {
  public:
    Game(const json& server, const std::filesystem::path& dataDir)
        : errors_(dataDir.parent_path() / "game.err"),
          process_(
              {GAME_BINARY, "--headless", "--data-dir", dataDir.string(), "--server-base",
               server["base"].get<std::string>(), "--ca-file", server["cert"].get<std::string>()},
              true, errors_) {
        send("frames 1");  // the first screen's first frame, before anyone touches it
    }

    void send(const std::string& line) { process_.send(line); }
    json state() {
        send("state");
        const std::string line = process_.readLine();
        if (line.empty()) {
            std::ifstream in(errors_);
            throw std::runtime_error("the game stopped: " +
                                     std::string(std::istreambuf_iterator<char>(in), {}));
        }
        json s = json::parse(line);
        for (const auto& l : s["log"]) log.push_back(l);
        return s;
    }
    // Runs `step` until `done` holds for a state; false after `limit` of real time.
    bool until(const std::function<bool(const json&)>& done, int seconds = 20,
               const std::string& step = "frames 1") {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            send(step);
            if (done(state())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The last address the game opened in the browser, from its log.
    std::string lastOpened() const {
        const std::string mark = "opening in the browser: ";
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (auto at = it->find(mark); at != std::string::npos)
                return it->substr(at + mark.size());
        return "";
    }

    std::vector<std::string> log;

  private:
    std::filesystem::path errors_;
    Process process_;
};

bool shown(const json& s, const std::string& name) {
    for (const auto& n : s["shown"])
        if (n == name) return true;
    return false;
}

std::string textOf(const json& s, const std::string& name) {
    return s["texts"].contains(name) ? s["texts"][name].get<std::string>() : "";
}

int savedInt(const json& s, const std::string& key) {
    return s["saved"].contains(key) ? s["saved"][key].get<int>() : 0;
}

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

    // Level 1, through the selection and loading screens; three soldiers ahead to shoot.
    game.send("click InventoryBacktoMainMenuPan1");
    game.send("click PlayButton");
    game.send("frames 2");
    game.send("click levels1");
    game.send("click playbutton");
    ASSERT_TRUE(game.until([](const json& st) { return st["scene"] == "GamePlay"; }));
    game.send("frames 3");
    ASSERT_TRUE(game.until([](const json& st) { return textOf(st, "finalEnemyShowText") == "0/3"; },
                           30, "click Fire\nframes 10"));
    game.send("wait 2.5");
    s = game.state();
    ASSERT_TRUE(shown(s, "btn_Next"));
    const int coins = savedInt(s, "score");
    EXPECT_GE(coins, 300);  // 100 to 199 a kill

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
    EXPECT_EQ(textOf(s, "TotalGrenades"), "4");
    // The consent is not asked again, and the password never reached the log.
    EXPECT_FALSE(shown(s, "PrivacyPolicyPan"));
    for (const auto& line : game.log) EXPECT_EQ(line.find("loop-pass-1"), std::string::npos);
}

}  // namespace
