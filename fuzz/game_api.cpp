// The reference server's request handling, as its HTTP layer hands a request over. An input is
//   line 1: the path under /gameapi ("/login")
//   line 2: "Idempotency-Key: <value>" for a request with that header, anything else for none
//   rest:   the body; "$SESSION" in it stands for a live session
// Two accounts exist from the start: "fuzzer" (password "fuzz-password"), which inputs may sign
// in to and change, and the holder of the session, whose password no input knows, so that no
// password change ends that session.
// The database is a file in a scratch folder, kept for the whole run so that requests meet the
// accounts, orders and kept replies of earlier ones. Every request must get an envelope the game
// can read: a JSON object with an integer "code" equal to the reply's and a text "msg".
#include "backend/game_api.h"

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/secret_token.h"
#include "backend/server_config.h"

namespace {

using namespace gameserver;

constexpr std::string_view kHeader = "Idempotency-Key: ";
constexpr std::string_view kSessionMark = "$SESSION";
constexpr char kAddress[] = "127.0.0.1";
// The time of day stands still: sessions and kept replies outlive the run.
constexpr int64_t kNowMs = 1'700'000'000'000;

struct Server {
    std::filesystem::path dir;
    ServerConfig config;
    std::unique_ptr<Database> database;
    // The cheapest Argon2id cost: a hash per request must not slow the run to a crawl.
    PasswordHasher hasher{1, 8192, 1};
    // A short window, so that the throttle both holds attempts and lets them through again.
    LoginThrottle throttle{ThrottleLimits{std::chrono::seconds(1), 5, 20, 50, 8}};
    std::unique_ptr<GameApi> api;
    std::string session;

    Server()
        : dir(std::filesystem::temp_directory_path() /
              ("fuzz-game-api-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        config.argon2_opslimit = 1;
        config.argon2_memlimit = 8192;
        config.idempotency_wait_ms = 10;
        database = std::make_unique<Database>(dir / "server.db");
        api = std::make_unique<GameApi>(config, *database, hasher, throttle,
                                        "https://127.0.0.1:8443", [] { return kNowMs; });
        api->serve("/register", {std::nullopt},
                   R"({"gameType":"QX","userName":"fuzzer","password":"fuzz-password"})", kAddress);
        const std::string holder = nlohmann::json{
            {"gameType", "QX"},
            {"userName", "session holder"},
            {"password",
             randomToken()}}.dump();
        api->serve("/register", {std::nullopt}, holder, kAddress);
        const HttpReply login = api->serve("/login", {std::nullopt}, holder, kAddress);
        session = nlohmann::json::parse(login.body).at("data").at("sessionId");
    }
    ~Server() {
        api.reset();
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Server* server;

std::string_view line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view first = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return first;
}

bool readable(const HttpReply& reply) {
    const auto doc = nlohmann::json::parse(reply.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto code = doc.find("code"), msg = doc.find("msg");
    return code != doc.end() && code->is_number_integer() && *code == reply.code &&
           msg != doc.end() && msg->is_string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new Server;
    std::atexit([] { delete server; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string path(line(rest));
    const std::string_view header = line(rest);
    std::optional<std::string> key;
    if (header.starts_with(kHeader)) key = std::string(header.substr(kHeader.size()));
    std::string body(rest);
    for (std::size_t at = body.find(kSessionMark); at != std::string::npos;
         at = body.find(kSessionMark, at + server->session.size()))
        body.replace(at, kSessionMark.size(), server->session);

    const HttpReply reply = server->api->serve(path, {key}, body, kAddress);
    if (!readable(reply)) std::abort();
    return 0;
}
