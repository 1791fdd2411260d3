// The game itself signs in against a real HTTPS server on loopback: the runner is driven line by
// line, so the frames go on while the server answers in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/tls_test_server.h"

namespace {

using nlohmann::json;

// One headless game, fed one command at a time.
class Game {
  public:
    Game(const std::filesystem::path& settings, const std::filesystem::path& dataDir) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            for (int fd : {in[0], in[1], out[0], out[1], devnull}) close(fd);
            execl(GAME_BINARY, GAME_BINARY, "--headless", "--settings", settings.c_str(),
                  "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        std::signal(SIGPIPE, SIG_IGN);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        send("frames 1");  // the screen's first frame, before anyone touches it
    }
    ~Game() {
        std::fclose(to_);  // end of script: the game exits
        std::fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }
    json state() {
        send("state");
        char* line = nullptr;
        size_t cap = 0;
        ssize_t n = getline(&line, &cap, from_);
        std::string text = n > 0 ? std::string(line, static_cast<size_t>(n)) : "";
        std::free(line);
        if (text.empty()) throw std::runtime_error("the game stopped");
        json s = json::parse(text);
        for (const auto& l : s["log"]) log.push_back(l);
        return s;
    }
    // Frames in real time until `done` holds for a state (false after 10 s).
    bool until(const std::function<bool(const json&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            send("frames 1");
            if (done(state())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool logged(const std::string& fragment) const {
        for (const auto& l : log)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> log;

  private:
    pid_t pid_;
    FILE* to_;
    FILE* from_;
};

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

    // The sign-in ends with the main menu asked for: loaded once it exists, logged until then.
    static bool askedForMainMenu(const Game& game, const json& s) {
        return s["scene"] == "MainMenu" || game.logged("'MainMenu'");
    }

    tls_test::TempFolder folder;
    tls_test::Server server;
};

TEST_F(GameSignIn, TypedLoginBindsTheDeviceAndTheNextStartSignsInByItself) {
    {
        Game game(settings(), dataDir());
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

    Game again(settings(), dataDir());
    ASSERT_TRUE(again.until([&](const json& st) { return askedForMainMenu(again, st); }));
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.seen()[1].body, server.seen()[0].body);
}

TEST_F(GameSignIn, RefusedLoginKeepsTheLoginScreen) {
    server.respondWith(200, R"({"code":401,"msg":"wrong password"})");
    Game game(settings(), dataDir());
    game.send("type accountInput ann");
    game.send("type passwordInput nope");
    game.send("click loginBtn");
    ASSERT_TRUE(
        game.until([](const json& st) { return st["texts"]["msgTxt"] == "wrong password"; }));
    json s = game.state();
    EXPECT_EQ(s["scene"], "Login");
    EXPECT_FALSE(s["saved"].contains("KEY_ACCOUNT"));
    EXPECT_FALSE(askedForMainMenu(game, s));
}

}  // namespace
