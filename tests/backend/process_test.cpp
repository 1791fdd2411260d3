// The gameserver program as a script starts it: flags only, one line saying where it listens,
// the access log after it, and a clean stop on SIGTERM that keeps what it stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "backend/raw_client.h"
#include "backend/server_fixture.h"

extern char** environ;

namespace backend_test {
namespace {

using nlohmann::json;

// A running gameserver with its standard output and error read through pipes.
class ServerProcess {
  public:
    // `wrapper`: a command line that runs the program with `args`, such as a shell that sets a
    // limit first.
    explicit ServerProcess(std::vector<std::string> args, std::vector<std::string> wrapper = {}) {
        args.insert(args.begin(), GAMESERVER_BINARY);
        args.insert(args.begin(), wrapper.begin(), wrapper.end());
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0]);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // The next line of standard output; empty when none comes within `seconds`.
    std::string readLine(int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (true) {
            if (auto nl = out_text_.find('\n'); nl != std::string::npos) {
                std::string line = out_text_.substr(0, nl);
                out_text_.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[4096];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return "";
            out_text_.append(buf, static_cast<size_t>(n));
        }
    }

    // Everything still to come on a stream once the program has ended.
    static std::string drain(int fd) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, n);
        return text;
    }

    // Sends `signal` and gives the exit status, or -1 when the program did not end in time.
    int stopWith(int signal, int seconds = 20) {
        kill(pid_, signal);
        return waitForExit(seconds);
    }

    int waitForExit(int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string restOfOutput() { return out_text_ + drain(out_); }
    std::string errors() { return drain(err_); }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_text_;
};

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A client writing to a server that has just stopped gets an error, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
        std::ofstream(config_) << R"({"argon2_opslimit":1,"argon2_memlimit":8192,)"
                                  R"("worker_threads":4,"keep_alive_seconds":1})";
    }

    std::vector<std::string> args() const {
        return {"--port",        "0", "--data-dir", (dir_.path() / "data").string(), "--config",
                config_.string()};
    }

    // A client for the server the ready line describes.
    static std::unique_ptr<httplib::SSLClient> clientFor(const json& ready) {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", ready["port"].get<int>());
        c->set_ca_cert_path(ready["cert"].get<std::string>().c_str());
        c->enable_server_certificate_verification(true);
        return c;
    }

    // Sends a registration on a warm connection, stops the server with SIGTERM while it is being
    // hashed, and expects the stop within `seconds` with the registration answered.
    static void expectRegistrationAnsweredThroughStop(ServerProcess& server, const json& ready,
                                                      int seconds) {
        auto c = clientFor(ready);
        ASSERT_EQ(code(*c, "/orderList", {{"sessionId", ""}}), 401);  // connected and warm
        const json ann = {{"gameType", "QX"}, {"userName", "ann"}, {"password", "secret1"}};
        int registered = 0;
        std::thread request([&] { registered = code(*c, "/register", ann); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(server.stopWith(SIGTERM, seconds), 0);
        request.join();
        EXPECT_EQ(registered, 200);
    }

    static int code(httplib::SSLClient& c, const std::string& path, const json& body) {
        auto res = c.Post(("/gameapi" + path).c_str(), body.dump(), "application/json");
        return res ? json::parse(res->body)["code"].get<int>() : -1;
    }

    TempDir dir_;
    std::filesystem::path config_ = dir_.path() / "settings.json";
};

TEST_F(ProcessTest, StartsOnAFreePortServesAndStopsOnSigterm) {
    const json ann = {{"gameType", "QX"}, {"userName", "ann"}, {"password", "secret1"}};
    {
        ServerProcess server(args());
        json ready = json::parse(server.readLine(), nullptr, false);
        ASSERT_TRUE(ready.is_object()) << server.errors();
        EXPECT_EQ(ready["event"], "listening");
        int port = ready["port"];
        EXPECT_GT(port, 0);
        EXPECT_EQ(ready["base"], "https://127.0.0.1:" + std::to_string(port) + "/gameapi");
        EXPECT_EQ(ready["cert"], (dir_.path() / "data" / "cert.pem").string());
        {
            auto c = clientFor(ready);
            EXPECT_EQ(code(*c, "/register", ann), 200);
            EXPECT_EQ(code(*c, "/login", ann), 200);
        }
        json log_line = json::parse(server.readLine());
        EXPECT_EQ(log_line["event"], "request");
        EXPECT_EQ(log_line["path"], "/gameapi/register");
        EXPECT_EQ(server.stopWith(SIGTERM), 0);
        EXPECT_EQ(server.restOfOutput().find("secret1"), std::string::npos);
    }
    ServerProcess again(args());
    json ready = json::parse(again.readLine(), nullptr, false);
    ASSERT_TRUE(ready.is_object()) << again.errors();
    {
        auto c = clientFor(ready);
        EXPECT_EQ(code(*c, "/login", ann), 200);
    }
    EXPECT_EQ(again.stopWith(SIGINT), 0);
}

TEST_F(ProcessTest, StopWaitsForTheRequestInProgress) {
    // A registration at four times the shipped cost is still being hashed when SIGTERM comes;
    // the connection is made first, so the request is surely out by then.
    std::ofstream(config_) << R"({"worker_threads":4,"keep_alive_seconds":10,"argon2_opslimit":8})";
    ServerProcess server(args());
    json ready = json::parse(server.readLine(), nullptr, false);
    ASSERT_TRUE(ready.is_object()) << server.errors();
    expectRegistrationAnsweredThroughStop(server, ready, 20);
}

// Idle, slow and half-sent clients cannot hold the stop up; the request being carried out is
// still answered.
TEST_F(ProcessTest, SigtermStopsWithinFiveSecondsWhateverClientsDo) {
    // A registration at four times the shipped cost is still being hashed when SIGTERM comes.
    std::ofstream(config_) << R"({"worker_threads":4,"keep_alive_seconds":60,"argon2_opslimit":8,)"
                              R"("header_timeout_seconds":60,"body_timeout_seconds":60})";
    ServerProcess server(args());
    json ready = json::parse(server.readLine(), nullptr, false);
    ASSERT_TRUE(ready.is_object()) << server.errors();
    const int port = ready["port"];
    const std::string poll = R"({"sessionId":""})";
    RawClient idle(port), slow(port), half(port);
    for (RawClient* c : {&idle, &slow, &half}) ASSERT_TRUE(c->handshake());
    ASSERT_TRUE(
        idle.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Content-Length: " +
                  std::to_string(poll.size()) + "\r\n\r\n" + poll));
    ASSERT_EQ(statusOf(idle.reply()), 200);
    ASSERT_TRUE(slow.send("POST /gameapi/orderList HTTP/1.1\r\nHo"));
    ASSERT_TRUE(
        half.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Content-Length: 100\r\n\r\n{\"sess"));

    expectRegistrationAnsweredThroughStop(server, ready, 5);
    for (RawClient* c : {&idle, &slow, &half})
        EXPECT_TRUE(c->closedWithin(std::chrono::seconds(1)));
}

// A write past the file-size limit fails like one to a full disk: that request gets a 500, the
// reason goes to standard error, and the server keeps serving.
TEST_F(ProcessTest, AFileSizeLimitFailsTheWriteNotTheServer) {
    std::ofstream(config_) << R"({"argon2_opslimit":1,"argon2_memlimit":8192,)"
                              R"("open_orders_per_account":100000})";
    // 300 blocks of 512 bytes, as `ulimit -f 300` gives; the new database fits in it.
    ServerProcess server(args(), {"/bin/sh", "-c", "ulimit -f 300 && exec \"$@\"", "sh"});
    json ready = json::parse(server.readLine(), nullptr, false);
    ASSERT_TRUE(ready.is_object()) << server.errors();
    auto c = clientFor(ready);
    const json ann = {{"gameType", "QX"}, {"userName", "ann"}, {"password", "secret1"}};
    ASSERT_EQ(code(*c, "/register", ann), 200);
    auto login = c->Post("/gameapi/login", ann.dump(), "application/json");
    ASSERT_TRUE(login);
    const std::string session = json::parse(login->body)["data"]["sessionId"];
    const json order = {{"sessionId", session},
                        {"payId", "COIN_5000"},
                        {"itemName", "COIN 5000"},
                        {"amount", "499"},
                        {"payChannel", "googlepay"}};
    int failed_at = 0;
    // Each order (with its pay token and kept idempotency record) adds rows; the file reaches
    // the limit long before this many.
    for (int i = 1; i <= 2000 && failed_at == 0; ++i) {
        auto res = c->Post("/gameapi/createOrder", order.dump(), "application/json");
        ASSERT_TRUE(res) << "no answer to order " << i;
        if (res->status == 500)
            failed_at = i;
        else
            ASSERT_EQ(json::parse(res->body)["code"], 200) << res->body;
    }
    EXPECT_GT(failed_at, 0);

    EXPECT_EQ(code(*c, "/orderList", {{"sessionId", session}}), 200);  // still serving
    EXPECT_EQ(server.stopWith(SIGTERM), 0);
    const std::string errors = server.errors();
    EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
}

struct BadStart {
    std::vector<std::string> args;
    std::string settings;  // written to the settings file when not empty
    int status;
    std::string message;  // part of standard error
};

TEST_F(ProcessTest, BadFlagsAndSettingsStopWithAMessage) {
    const BadStart cases[] = {
        {{"--bogus"}, "", 2, "unknown option --bogus"},
        {{"--port", "70000"}, "", 2, "--port"},
        {{"--port"}, "", 2, "--port needs a value"},
        {{}, R"({"session_expiry_seconds":"long"})", 2, "session_expiry_seconds"},
        {{}, R"({"no_such_key":1})", 2, "no_such_key"},
        {{}, R"({"payment_status_paid":0})", 2, "payment_status_paid"},
        {{}, "{not json", 2, "not valid JSON"},
        {{"--cert", "/nonexistent/cert.pem"}, "", 1, "certificate needs its key"},
    };
    for (const BadStart& bad : cases) {
        std::vector<std::string> argv = {"--data-dir", (dir_.path() / "data").string()};
        if (!bad.settings.empty()) {
            std::ofstream(config_) << bad.settings;
            argv.insert(argv.end(), {"--config", config_.string()});
        }
        argv.insert(argv.end(), bad.args.begin(), bad.args.end());
        ServerProcess server(argv);
        EXPECT_EQ(server.waitForExit(), bad.status) << bad.message;
        EXPECT_NE(server.errors().find(bad.message), std::string::npos) << bad.message;
    }
}

TEST_F(ProcessTest, HelpDescribesTheFlags) {
    ServerProcess server({"--help"});
    EXPECT_EQ(server.waitForExit(), 0);
    std::string usage = server.restOfOutput();
    for (const char* flag : {"--address", "--port", "--data-dir", "--cert", "--key", "--config"})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

TEST_F(ProcessTest, TakenPortIsReported) {
    ServerProcess first(args());
    json ready = json::parse(first.readLine(), nullptr, false);
    ASSERT_TRUE(ready.is_object()) << first.errors();
    ServerProcess second({"--port", std::to_string(ready["port"].get<int>()), "--data-dir",
                          (dir_.path() / "data").string(), "--config", config_.string()});
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_NE(second.errors().find("cannot listen"), std::string::npos);
    EXPECT_EQ(first.stopWith(SIGTERM), 0);
}

}  // namespace
}  // namespace backend_test
