// The work of one "/orderList" poll without the network: the body read, the session checked,
// the orders read from SQLite and the reply written, as a database worker does it. Run by one
// thread and by four at once (the shipped server's database workers share one file), so the
// cost of threads queueing inside SQLite shows as the difference. The network's share of a
// request is in bench_gameserver.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/database.h"
#include "backend/db_failure_store.h"
#include "backend/game_api.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/server_config.h"
#include "bench/seeded_players.h"

namespace {

constexpr int kPlayers = 1000;  // as in bench_gameserver

struct Server {
    Server() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orderlist-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir = pattern;
        database = gameserver::Database::open((dir / "gameserver.db").string());
        hasher = std::make_unique<gameserver::PasswordHasher>(config.argon2_opslimit,
                                                              config.argon2_memlimit, 1);
        gameserver::ThrottleLimits limits;
        throttle = std::make_unique<gameserver::LoginThrottle>(
            limits, std::make_unique<gameserver::DatabaseFailureStore>(*database, limits.window));
        api = std::make_unique<gameserver::GameApi>(config, *database, *hasher, *throttle,
                                                    "https://127.0.0.1:1");
        const int64_t now = gameserver::nowMs();
        // The hash is never checked here: only sessions are.
        for (int i = 0; i < kPlayers; ++i)
            bodies.push_back(
                nlohmann::json{{"sessionId", bench::seedPlayer(*database, i, "unused", now)}}
                    .dump());
    }
    ~Server() {
        api.reset();
        throttle.reset();
        database.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path dir;
    gameserver::ServerConfig config;
    std::unique_ptr<gameserver::Database> database;
    std::unique_ptr<gameserver::PasswordHasher> hasher;
    std::unique_ptr<gameserver::LoginThrottle> throttle;
    std::unique_ptr<gameserver::GameApi> api;
    std::vector<std::string> bodies;
};

Server& server() {
    static Server s;
    return s;
}

void BM_OrderListWork(benchmark::State& state) {
    Server& s = server();
    std::size_t next = static_cast<std::size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        gameserver::HttpReply reply = s.api->serve("/orderList", {std::nullopt},
                                                   s.bodies[next++ % s.bodies.size()], "127.0.0.1");
        if (reply.status != 200) state.SkipWithError("a poll was refused");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_OrderListWork)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
