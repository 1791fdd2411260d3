// Load on the reference game server over 127.0.0.1: the order poll every player in the menu sends
// every 5 s, from 50 keep-alive connections at once, and logins at the shipped argon2id cost.
// Each run is bounded in time; the server's own CPU time (the process's minus the clients')
// gives how many polling players one core serves.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "backend/game_server.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kPollConnections = 50;
constexpr double kPollSeconds = 5;  // one "/orderList" per player this often
constexpr auto kRunTime = std::chrono::seconds(3);

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A server in a fresh temporary data folder, removed afterwards.
class BenchServer {
  public:
    explicit BenchServer(gameserver::ServerConfig config) {
        std::string pattern = std::filesystem::temp_directory_path() / "gameserver-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        gameserver::ServerOptions options;
        options.port = 0;
        options.data_dir = dir_;
        options.config = std::move(config);
        options.config.access_log = (dir_ / "access.log").string();
        server_ = std::make_unique<gameserver::GameServer>(options);
        server_->start();
    }
    ~BenchServer() {
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::unique_ptr<httplib::SSLClient> client() const {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
        c->set_ca_cert_path(server_->certificatePath().c_str());
        c->enable_server_certificate_verification(true);
        c->set_tcp_nodelay(true);
        c->set_keep_alive(true);
        return c;
    }

    static json post(httplib::SSLClient& c, const std::string& path, const json& body) {
        auto res = c.Post(("/gameapi" + path).c_str(), body.dump(), "application/json");
        return res ? json::parse(res->body, nullptr, false) : json();
    }

    // Registers `name` and gives a session of it.
    std::string player(const std::string& name) const {
        auto c = client();
        json account = {{"gameType", "QX"}, {"userName", name}, {"password", "password1"}};
        post(*c, "/register", account);
        return post(*c, "/login", account).value("/data/sessionId"_json_pointer, std::string());
    }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<gameserver::GameServer> server_;
};

struct LoadResult {
    int64_t done = 0;
    int64_t failed = 0;
    double wall_seconds = 0;
    double server_cpu_seconds = 0;
};

// `clients` threads, each on its own connection, send `request(i)` until the run time is over.
template <class Request>
LoadResult runLoad(const BenchServer& server, int clients, Request request) {
    std::atomic<int64_t> done{0}, failed{0};
    std::atomic<double> client_cpu{0};
    std::barrier ready(clients + 1);
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            auto c = server.client();
            request(*c, i);  // handshake and warm-up outside the measurement
            ready.arrive_and_wait();
            double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            int64_t ok = 0, bad = 0;
            while (Clock::now() < deadline) (request(*c, i) ? ok : bad)++;
            client_cpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
            done += ok;
            failed += bad;
        });
    }
    double process_cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    Clock::time_point start = Clock::now();
    deadline = start + kRunTime;
    ready.arrive_and_wait();
    for (auto& t : threads) t.join();
    LoadResult r;
    r.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.server_cpu_seconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu - client_cpu;
    r.done = done;
    r.failed = failed;
    return r;
}

void report(benchmark::State& state, const LoadResult& r) {
    state.SetIterationTime(r.wall_seconds);
    state.counters["per_second"] = static_cast<double>(r.done) / r.wall_seconds;
    state.counters["failed"] = static_cast<double>(r.failed);
    state.counters["server_cores"] = r.server_cpu_seconds / r.wall_seconds;
    state.counters["per_core_second"] = static_cast<double>(r.done) / r.server_cpu_seconds;
}

void BM_OrderListPoll(benchmark::State& state) {
    gameserver::ServerConfig config;
    config.argon2_opslimit = 1;  // setting up the players is not what is measured here
    config.argon2_memlimit = 8192;
    BenchServer server(config);
    std::vector<json> polls;
    for (int i = 0; i < kPollConnections; ++i) {
        std::string session = server.player("player" + std::to_string(i));
        auto c = server.client();
        // Two orders each, one of them paid: a typical list.
        for (const char* pack : {"COIN_5000", "COIN_10000"})
            BenchServer::post(*c, "/createOrder",
                              {{"sessionId", session},
                               {"payId", pack},
                               {"itemName", pack},
                               {"amount", pack == std::string("COIN_5000") ? "499" : "999"},
                               {"payChannel", "googlepay"}});
        polls.push_back({{"sessionId", session}});
    }
    for (auto _ : state) {
        LoadResult r = runLoad(server, kPollConnections, [&](httplib::SSLClient& c, int i) {
            return BenchServer::post(c, "/orderList", polls[i]).value("code", 0) == 200;
        });
        report(state, r);
        double players = r.done / r.server_cpu_seconds * kPollSeconds;
        state.counters["players_per_core"] = players;
        state.SetLabel("one core serves ~" + std::to_string(static_cast<int64_t>(players)) +
                       " players polling every 5 s");
    }
}
BENCHMARK(BM_OrderListPoll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoginShippedCost(benchmark::State& state) {
    gameserver::ServerConfig config;  // the shipped argon2id cost
    BenchServer server(config);
    const int clients = static_cast<int>(config.hashThreads());
    std::vector<json> accounts;
    for (int i = 0; i < clients; ++i) {
        json account = {{"gameType", "QX"},
                        {"userName", "player" + std::to_string(i)},
                        {"password", "password1"}};
        server.player(account["userName"]);
        accounts.push_back(account);
    }
    for (auto _ : state) {
        LoadResult r = runLoad(server, clients, [&](httplib::SSLClient& c, int i) {
            return BenchServer::post(c, "/login", accounts[i]).value("code", 0) == 200;
        });
        report(state, r);
        state.SetLabel(std::to_string(clients) + " at once, opslimit " +
                       std::to_string(config.argon2_opslimit) + ", memlimit " +
                       std::to_string(config.argon2_memlimit >> 20) + " MiB");
    }
}
BENCHMARK(BM_LoginShippedCost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
