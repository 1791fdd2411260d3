// Load on the reference game server over 127.0.0.1, measured side by side in one run. Where the
// machine has the cores, each server and nginx run on cores of their own (the 4-thread server
// and nginx on the same 4, the 8-thread server on 8) and the clients on the others, so a
// client's TLS never takes a core from what it measures; on a smaller machine all share them.
//  - 10,000 keep-alive connections, each polling "/orderList" every 5 s: latency percentiles and
//    connections refused;
//  - a newcomer's login (new connection, shipped argon2id cost) alone and while 1,000 slow
//    clients trickle their headers a byte a second;
//  - the server's resident memory with 10,000 idle TLS keep-alive connections open, and once they
//    have closed;
//  - one address (127.0.0.2) cycling correct logins over 90 connections while 30 players sign in,
//    each from an address of its own;
//  - a third server with the shipped connection limits filled by slow clients from 100
//    addresses, and newcomers signing in meanwhile;
//  - "/orderList" from 64 connections as fast as they go, against nginx serving the same bytes
//    from a static file over TLS with as many workers as the server has I/O threads.
// The server runs in a child process (a descriptor limit per process, and its CPU time apart from
// the clients'); each phase is bounded in time and the whole run stops by itself.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>
// clang-format off
#include <utility>  // before Asio, whose awaitable uses std::exchange without including it
#include <boost/asio.hpp>
// clang-format on
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "backend/database.h"
#include "backend/game_server.h"
#include "backend/password_hasher.h"
#include "bench/seeded_players.h"

extern char** environ;

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kPollers = 10000;
constexpr auto kPollEvery = std::chrono::seconds(5);
constexpr auto kRampUp = std::chrono::seconds(10);  // 1,000 new connections a second
constexpr auto kPollMeasure = std::chrono::seconds(15);
constexpr int kPlayers = 1000;  // accounts behind the polls, with two orders each
constexpr int kSlowClients = 1000;
constexpr int kLogins = 15;
constexpr int kBlastConnections = 64;
constexpr auto kBlastTime = std::chrono::seconds(2);
constexpr unsigned kIoThreads = 4;
constexpr unsigned kMoreIoThreads = 8;  // the second server's, on the same database

// Which cores run what: see pinTo.
struct Cores {
    bool apart = false;  // servers and clients on cores of their own
    unsigned total = 1;
    unsigned clientThreads() const { return apart ? std::min(8u, total - kMoreIoThreads) : 4u; }
} cores;

// Pins the calling thread (and what it starts later) to the first `n` cores, the servers'; 0 for
// the clients' cores. Without cores apart, every core.
void pinTo(unsigned n) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned from = cores.apart && n == 0 ? kMoreIoThreads : 0;
    const unsigned to = cores.apart && n > 0 ? n : cores.total;
    for (unsigned i = from; i < to; ++i) CPU_SET(i, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Setup {
    std::filesystem::path dir;
    int port = 0;
    pid_t server = -1;
    int port8 = 0;  // the server with kMoreIoThreads
    pid_t server8 = -1;
    int port_shipped = 0;  // the server with the shipped connection limits and deadlines
    pid_t server_shipped = -1;
    std::vector<std::string> sessions;
    std::filesystem::path cert, key;
} setup;

// CPU seconds (user and system) a process has spent, its threads included.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The server's side of the run: seeds the players (when `seed`), serves until SIGTERM.
// `shipped`: the shipped connection limits and deadlines rather than the load phases' own.
[[noreturn]] void runServer(int ready_fd, unsigned io_threads, bool seed, bool shipped) {
    pinTo(io_threads);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    gameserver::ServerOptions options;
    options.port = 0;
    options.data_dir = setup.dir / "data";
    auto& c = options.config;
    c.io_threads = io_threads;
    if (!shipped) {
        c.max_connections = 20000;
        c.connections_per_address = 20000;  // every client is 127.0.0.1
        c.header_timeout_seconds = 60;      // the slow clients stay for the whole phase
        c.keep_alive_seconds = 60;
    }
    c.register_address_limit = 1000000;
    c.access_log =
        (setup.dir / ("access" + std::to_string(io_threads) + (shipped ? "-shipped" : "") + ".log"))
            .string();
    gameserver::GameServer server(options);
    if (seed) {
        gameserver::Database& db = server.database();
        gameserver::PasswordHasher hasher(c.argon2_opslimit,
                                          static_cast<std::size_t>(c.argon2_memlimit), 1);
        const std::string hash = hasher.hash("password1");
        const int64_t now = gameserver::nowMs();
        std::ofstream out(setup.dir / "sessions");
        for (int i = 0; i < kPlayers; ++i) out << bench::seedPlayer(db, i, hash, now) << "\n";
    }
    server.start();
    std::string port = std::to_string(server.port()) + "\n";
    if (write(ready_fd, port.data(), port.size()) < 0) _exit(1);
    close(ready_fd);
    int signal = 0;
    sigwait(&stop, &signal);
    server.stop();
    _exit(0);
}

// ---- clients ----

struct Connection {
    explicit Connection(net::any_io_executor ex, ssl::context& tls)
        : stream(beast::tcp_stream(ex), tls) {}
    beast::ssl_stream<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

// `from`: the loopback address the client connects from (the server counts clients by it).
net::awaitable<bool> open(Connection& c, int port, const std::string& from = "") {
    beast::error_code ec;
    auto token = net::redirect_error(net::use_awaitable, ec);
    auto& tcp = beast::get_lowest_layer(c.stream);
    if (!from.empty()) {
        tcp.socket().open(tcp::v4(), ec);
        if (!ec) tcp.socket().bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
        if (ec) co_return false;
    }
    tcp.expires_after(std::chrono::seconds(20));
    co_await tcp.async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
        token);
    if (ec) co_return false;
    tcp.socket().set_option(tcp::no_delay(true), ec);
    co_await c.stream.async_handshake(ssl::stream_base::client, token);
    co_return !ec;
}

http::request<http::string_body> request(http::verb verb, const std::string& target,
                                         const std::string& body) {
    http::request<http::string_body> r{verb, target, 11};
    r.set(http::field::host, "127.0.0.1");
    if (verb == http::verb::post) {
        r.set(http::field::content_type, "application/json");
        r.body() = body;
    }
    r.prepare_payload();
    r.keep_alive(true);
    return r;
}

// One exchange; its milliseconds, or none when it failed.
net::awaitable<std::optional<double>> roundTrip(Connection& c,
                                                const http::request<http::string_body>& r,
                                                std::string* body = nullptr) {
    beast::error_code ec;
    auto token = net::redirect_error(net::use_awaitable, ec);
    Clock::time_point start = Clock::now();
    beast::get_lowest_layer(c.stream).expires_after(std::chrono::seconds(20));
    co_await http::async_write(c.stream, r, token);
    if (ec) co_return std::nullopt;
    http::response<http::string_body> response;
    co_await http::async_read(c.stream, c.buffer, response, token);
    if (ec || response.result_int() != 200) co_return std::nullopt;
    if (body) *body = response.body();
    co_return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A few threads, each running an io_context of its own with its share of the
// connections: one context shared by every thread makes the clients queue on its lock and
// wake each other, which showed up as the clients' own latency.
class Clients {
  public:
    Clients() {
        for (unsigned i = 0; i < cores.clientThreads(); ++i)
            contexts_.push_back(std::make_unique<net::io_context>(1));
    }
    net::io_context& next() { return *contexts_[next_++ % contexts_.size()]; }
    // Runs until every context's work is done.
    void run() {
        std::vector<std::thread> threads;
        for (auto& io : contexts_) threads.emplace_back([&io] { io->run(); });
        for (auto& t : threads) t.join();
    }

  private:
    std::vector<std::unique_ptr<net::io_context>> contexts_;
    std::size_t next_ = 0;
};

ssl::context clientTls() {
    ssl::context tls(ssl::context::tls_client);
    tls.set_verify_mode(ssl::verify_none);  // the run knows whom it talks to
    return tls;
}

// The "ms" of the server's access log lines from byte `from` on: the server's own time per
// request, from its header read to its answer ready.
std::vector<double> serverTimes(std::uintmax_t from) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the log writes in batches
    std::ifstream log(setup.dir / "access4.log");
    log.seekg(static_cast<std::streamoff>(from));
    std::vector<double> ms;
    for (std::string line; std::getline(log, line);) {
        json entry = json::parse(line, nullptr, false);
        if (entry.is_object() && entry.contains("ms")) ms.push_back(entry["ms"].get<double>());
    }
    return ms;
}

std::uintmax_t logSize() {
    std::error_code ignored;
    return std::filesystem::file_size(setup.dir / "access4.log", ignored);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

std::string pollBody(int i) {
    return json{{"sessionId", setup.sessions[static_cast<std::size_t>(i) % setup.sessions.size()]}}
        .dump();
}

// The i-th of n moments spread evenly over `span`, in the clock's own ticks: in whole seconds
// (the span's type) the 10,000 polls fell on five moments a second apart, 2,000 at once.
Clock::duration spread(Clock::duration span, int i, int n) { return span * i / n; }

// A process's resident memory in KB, 0 when it cannot be read.
double residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

constexpr int kIdle = 10000;
constexpr auto kIdleRampUp = std::chrono::seconds(10);
constexpr auto kIdleHold = std::chrono::seconds(4);  // after the ramp; measured in its middle
constexpr auto kIdleAfterClose = std::chrono::seconds(3);

// The memory an idle TLS keep-alive connection holds on the server (each served one request and
// now waits for the next) and what is left once they have all closed. Runs first, on a server
// that has served nothing but its start.
void BM_IdleConnectionsMemory(benchmark::State& state) {
    for (auto _ : state) {
        Clients clients;
        ssl::context tls = clientTls();
        std::atomic<int> opened{0}, failed{0};
        const double start_kb = residentKb(setup.server);
        const Clock::time_point start = Clock::now();
        const Clock::time_point hold_until = start + kIdleRampUp + kIdleHold;
        for (int i = 0; i < kIdle; ++i) {
            net::co_spawn(
                clients.next(),
                [&, i]() -> net::awaitable<void> {
                    net::steady_timer timer(co_await net::this_coro::executor);
                    timer.expires_at(start + spread(kIdleRampUp, i, kIdle));
                    co_await timer.async_wait(net::use_awaitable);
                    auto c = std::make_unique<Connection>(co_await net::this_coro::executor, tls);
                    if (!co_await open(*c, setup.port) ||
                        !co_await roundTrip(
                            *c, request(http::verb::post, "/gameapi/orderList", pollBody(i)))) {
                        ++failed;
                        co_return;
                    }
                    ++opened;
                    timer.expires_at(hold_until);
                    co_await timer.async_wait(net::use_awaitable);
                },
                net::detached);
        }
        double open_kb = 0;
        std::thread measure([&] {
            std::this_thread::sleep_until(hold_until - kIdleHold / 2);
            open_kb = residentKb(setup.server);
        });
        clients.run();
        measure.join();
        std::this_thread::sleep_for(kIdleAfterClose);
        const double after_kb = residentKb(setup.server);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["connections"] = opened.load();
        state.counters["failed"] = failed.load();
        state.counters["start_kb"] = start_kb;
        state.counters["kb_per_connection"] = opened > 0 ? (open_kb - start_kb) / opened : 0;
        state.counters["after_close_kb"] = after_kb;
        state.counters["after_close_x_start"] = start_kb > 0 ? after_kb / start_kb : 0;
        state.SetLabel("target: <= 20 KB a connection, back within 2x of the start");
    }
}

void BM_TenThousandPollers(benchmark::State& state) {
    for (auto _ : state) {
        Clients clients;
        ssl::context tls = clientTls();
        std::mutex mutex;
        std::vector<double> latencies;
        std::atomic<int> refused{0}, failed{0}, connected{0};
        const Clock::time_point start = Clock::now();
        const Clock::time_point measure_from = start + kRampUp + kPollEvery;
        const Clock::time_point end = measure_from + kPollMeasure;
        for (int i = 0; i < kPollers; ++i) {
            net::co_spawn(
                clients.next(),
                [&, i]() -> net::awaitable<void> {
                    net::steady_timer timer(co_await net::this_coro::executor);
                    timer.expires_at(start + spread(kRampUp, i, kPollers));
                    co_await timer.async_wait(net::use_awaitable);
                    auto ex = co_await net::this_coro::executor;
                    auto c = std::make_unique<Connection>(ex, tls);
                    if (!co_await open(*c, setup.port)) {
                        ++refused;
                        co_return;
                    }
                    ++connected;
                    auto poll = request(http::verb::post, "/gameapi/orderList", pollBody(i));
                    // Each game's poll at its own phase of the 5 s, as games started apart (not
                    // the ten devices of one account at the same instant).
                    Clock::time_point next = start + kRampUp + spread(kPollEvery, i, kPollers);
                    std::vector<double> mine;
                    while (next < end) {
                        timer.expires_at(next);
                        co_await timer.async_wait(net::use_awaitable);
                        std::optional<double> ms = co_await roundTrip(*c, poll);
                        if (!ms) {
                            ++failed;
                            break;
                        }
                        if (next >= measure_from) mine.push_back(*ms);
                        next += kPollEvery;
                    }
                    std::lock_guard lock(mutex);
                    latencies.insert(latencies.end(), mine.begin(), mine.end());
                },
                net::detached);
        }
        const double cpu = cpuSeconds(setup.server);
        const std::uintmax_t log_from = logSize();
        std::thread measure_cpu;
        double measured_cpu = 0;
        measure_cpu = std::thread([&] {
            std::this_thread::sleep_until(measure_from);
            double from = cpuSeconds(setup.server);
            std::this_thread::sleep_until(end);
            measured_cpu = cpuSeconds(setup.server) - from;
        });
        clients.run();
        measure_cpu.join();
        (void)cpu;
        std::vector<double> inside = serverTimes(log_from);
        const double seconds = std::chrono::duration<double>(kPollMeasure).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["connections"] = connected.load();
        state.counters["refused"] = refused.load();
        state.counters["failed"] = failed.load();
        state.counters["polls_per_s"] = static_cast<double>(latencies.size()) / seconds;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        state.counters["server_cores"] = measured_cpu / seconds;
        state.counters["in_server_p50_ms"] = percentile(inside, 0.50);
        state.counters["in_server_p99_ms"] = percentile(inside, 0.99);
        state.SetLabel("target: p99 < 10 ms, none refused");
    }
}

// `kLogins` newcomers one after another, each on a new connection: milliseconds of each.
std::vector<double> newcomerLogins(ssl::context& tls, int port = setup.port) {
    net::io_context io;
    std::vector<double> times;
    net::co_spawn(
        io,
        [&]() -> net::awaitable<void> {
            auto body =
                json{{"gameType", "QX"}, {"userName", "player1"}, {"password", "password1"}}.dump();
            for (int i = 0; i < kLogins; ++i) {
                Clock::time_point t = Clock::now();
                auto ex = co_await net::this_coro::executor;
                Connection c(ex, tls);
                if (!co_await open(c, port)) continue;
                auto r = request(http::verb::post, "/gameapi/login", body);
                if (co_await roundTrip(c, r))
                    times.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            }
        },
        net::detached);
    io.run();
    return times;
}

void BM_SlowClientsVersusANewcomersLogin(benchmark::State& state) {
    for (auto _ : state) {
        ssl::context tls = clientTls();
        Clock::time_point start = Clock::now();
        std::vector<double> alone = newcomerLogins(tls);

        Clients slow;
        std::atomic<bool> done{false};
        std::atomic<int> slow_open{0};
        for (int i = 0; i < kSlowClients; ++i) {
            net::co_spawn(
                slow.next(),
                [&]() -> net::awaitable<void> {
                    auto ex = co_await net::this_coro::executor;
                    Connection c(ex, tls);
                    if (!co_await open(c, setup.port)) co_return;
                    ++slow_open;
                    beast::error_code ec;
                    auto token = net::redirect_error(net::use_awaitable, ec);
                    std::string head =
                        "POST /gameapi/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
                    co_await net::async_write(c.stream, net::buffer(head), token);
                    net::steady_timer timer(co_await net::this_coro::executor);
                    while (!ec && !done) {  // one byte a second, never the end of the header
                        timer.expires_after(std::chrono::seconds(1));
                        co_await timer.async_wait(token);
                        co_await net::async_write(c.stream, net::buffer("a", 1), token);
                    }
                },
                net::detached);
        }
        std::thread clients([&] { slow.run(); });
        while (slow_open < kSlowClients && Clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<double> beside = newcomerLogins(tls);
        done = true;
        clients.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["slow_clients"] = slow_open.load();
        state.counters["alone_p50_ms"] = percentile(alone, 0.5);
        state.counters["alone_max_ms"] = percentile(alone, 1.0);
        state.counters["beside_slow_p50_ms"] = percentile(beside, 0.5);
        state.counters["beside_slow_max_ms"] = percentile(beside, 1.0);
        state.counters["logins_ok"] = static_cast<double>(alone.size() + beside.size());
        state.SetLabel("new connection + login at the shipped argon2id cost");
    }
}

std::string loginBody(int player) {
    return json{{"gameType", "QX"},
                {"userName", "player" + std::to_string(player)},
                {"password", "password1"}}
        .dump();
}

// The "code" of an envelope, 0 when the body is none.
int codeOf(const std::string& body) {
    json reply = json::parse(body, nullptr, false);
    return reply.is_object() ? reply.value("code", 0) : 0;
}

constexpr int kFloodConnections = 90;
constexpr int kFloodAccounts = 5;
constexpr int kFloodedPlayers = 30;
constexpr auto kFloodTime = std::chrono::seconds(12);

// One address cycling correct logins of its own 5 accounts over 90 connections, at the shipped
// hash cost and share, while 30 players sign in (new connection and login), each from an
// address of its own, spread over the flood's middle 8 s: what the players wait and what the
// flooder gets.
void BM_HashFloodFromOneAddress(benchmark::State& state) {
    for (auto _ : state) {
        Clients clients;
        ssl::context tls = clientTls();
        std::atomic<int> flood_ok{0}, flood_busy{0}, flood_other{0};
        std::atomic<int> players_ok{0}, players_refused{0};
        std::mutex mutex;
        std::vector<double> player_ms;
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + kFloodTime;
        for (int i = 0; i < kFloodConnections; ++i) {
            net::co_spawn(
                clients.next(),
                [&, i]() -> net::awaitable<void> {
                    auto c = std::make_unique<Connection>(co_await net::this_coro::executor, tls);
                    if (!co_await open(*c, setup.port, "127.0.0.2")) co_return;
                    for (int k = i; Clock::now() < end; ++k) {
                        std::string body;
                        auto r = request(http::verb::post, "/gameapi/login",
                                         loginBody(k % kFloodAccounts));
                        if (!co_await roundTrip(*c, r, &body)) co_return;
                        const int code = codeOf(body);
                        if (code == 200)
                            ++flood_ok;
                        else if (code == 429 || code == 503)
                            ++flood_busy;
                        else
                            ++flood_other;
                    }
                },
                net::detached);
        }
        for (int i = 0; i < kFloodedPlayers; ++i) {
            net::co_spawn(
                clients.next(),
                [&, i]() -> net::awaitable<void> {
                    net::steady_timer timer(co_await net::this_coro::executor);
                    timer.expires_at(start + std::chrono::seconds(2) +
                                     spread(std::chrono::seconds(8), i, kFloodedPlayers));
                    co_await timer.async_wait(net::use_awaitable);
                    const Clock::time_point t = Clock::now();
                    auto c = std::make_unique<Connection>(co_await net::this_coro::executor, tls);
                    std::string body;
                    const auto login = request(http::verb::post, "/gameapi/login",
                                               loginBody(kFloodAccounts + 10 + i));
                    const bool answered =
                        co_await open(*c, setup.port, "127.0.1." + std::to_string(10 + i)) &&
                        co_await roundTrip(*c, login, &body);
                    if (!answered || codeOf(body) != 200) {
                        ++players_refused;
                        co_return;
                    }
                    ++players_ok;
                    std::lock_guard lock(mutex);
                    player_ms.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - t).count());
                },
                net::detached);
        }
        clients.run();
        const double seconds = std::chrono::duration<double>(kFloodTime).count();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["players_ok"] = players_ok.load();
        state.counters["players_refused"] = players_refused.load();
        state.counters["player_p50_ms"] = percentile(player_ms, 0.5);
        state.counters["player_p99_ms"] = percentile(player_ms, 0.99);
        state.counters["player_max_ms"] = percentile(player_ms, 1.0);
        state.counters["flood_ok_per_s"] = flood_ok / seconds;
        state.counters["flood_busy_per_s"] = flood_busy / seconds;
        state.counters["flood_other"] = flood_other.load();
        state.SetLabel("90 connections of one address vs 30 players' logins; shipped hash cost");
    }
}

constexpr int kFillAddresses = 100;
constexpr int kFillPerAddress = 100;  // the shipped connections_per_address
constexpr auto kFillRampUp = std::chrono::seconds(8);

// The shipped limits (10,000 connections, 100 an address, 10 s for a header) filled by slow
// clients from 100 addresses, each sending a header a byte a second and opening a new connection
// whenever one is closed; once they have had the time to fill it, newcomers sign in one after
// another, each from an address of its own.
void BM_SlowClientsFillTheConnections(benchmark::State& state) {
    for (auto _ : state) {
        ssl::context tls = clientTls();
        Clients slow;
        std::atomic<bool> done{false};
        std::atomic<int> open_now{0}, opened{0}, reconnected{0};
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kFillAddresses * kFillPerAddress; ++i) {
            net::co_spawn(
                slow.next(),
                [&, i]() -> net::awaitable<void> {
                    net::steady_timer timer(co_await net::this_coro::executor);
                    timer.expires_at(start +
                                     spread(kFillRampUp, i, kFillAddresses * kFillPerAddress));
                    co_await timer.async_wait(net::use_awaitable);
                    const std::string from = "127.0.2." + std::to_string(10 + i % kFillAddresses);
                    while (!done) {
                        auto ex = co_await net::this_coro::executor;
                        Connection c(ex, tls);
                        if (!co_await open(c, setup.port_shipped, from)) {
                            timer.expires_after(std::chrono::milliseconds(200));
                            co_await timer.async_wait(net::use_awaitable);
                            continue;
                        }
                        ++opened;
                        ++open_now;
                        beast::error_code ec;
                        auto token = net::redirect_error(net::use_awaitable, ec);
                        std::string head =
                            "POST /gameapi/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
                        co_await net::async_write(c.stream, net::buffer(head), token);
                        while (!ec && !done) {
                            timer.expires_after(std::chrono::seconds(1));
                            co_await timer.async_wait(token);
                            co_await net::async_write(c.stream, net::buffer("a", 1), token);
                        }
                        --open_now;
                        if (!done) ++reconnected;  // closed by the server: deadline or shed
                    }
                },
                net::detached);
        }
        std::thread slow_clients([&] { slow.run(); });
        std::this_thread::sleep_until(start + kFillRampUp + std::chrono::seconds(2));
        const int open_at_newcomers = open_now;
        // The newcomers as in the login phase (from 127.0.0.1, which no slow client uses).
        const std::vector<double> times = newcomerLogins(tls, setup.port_shipped);
        const auto refused = static_cast<double>(kLogins) - static_cast<double>(times.size());
        done = true;
        slow_clients.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["slow_open_at_newcomers"] = open_at_newcomers;
        state.counters["slow_opened"] = opened.load();
        state.counters["slow_reconnected"] = reconnected.load();
        state.counters["newcomers_ok"] = static_cast<double>(times.size());
        state.counters["newcomers_refused"] = refused;
        state.counters["newcomer_p50_ms"] = percentile(times, 0.5);
        state.counters["newcomer_max_ms"] = percentile(times, 1.0);
        state.SetLabel("100 addresses x 100 slow clients against the shipped limits");
    }
}

// Requests per second from kBlastConnections connections sending `r` back to back.
double blast(int port, const http::request<http::string_body>& r, int64_t& failed) {
    Clients clients;
    ssl::context tls = clientTls();
    std::atomic<int64_t> done{0}, bad{0};
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1) + kBlastTime;
    const Clock::time_point from = end - kBlastTime;
    for (int i = 0; i < kBlastConnections; ++i) {
        net::co_spawn(
            clients.next(),
            [&]() -> net::awaitable<void> {
                auto ex = co_await net::this_coro::executor;
                Connection c(ex, tls);
                if (!co_await open(c, port)) {
                    ++bad;
                    co_return;
                }
                while (Clock::now() < end) {
                    std::optional<double> ms = co_await roundTrip(c, r);
                    if (!ms) {
                        ++bad;
                        co_return;
                    }
                    if (Clock::now() >= from) ++done;
                }
            },
            net::detached);
    }
    clients.run();
    failed = bad;
    return static_cast<double>(done) / std::chrono::duration<double>(kBlastTime).count();
}

// nginx with the server's certificate, serving `body` as a static file; its pid, or -1.
pid_t startNginx(const std::string& body, int& port) {
    const char* binary = "/usr/sbin/nginx";
    if (access(binary, X_OK) != 0) return -1;
    std::filesystem::path dir = setup.dir / "nginx";
    std::filesystem::create_directories(dir / "www");
    std::ofstream(dir / "www" / "orderList") << body;
    // A free port: bound and let go; nothing else on 127.0.0.1 races for it in this run.
    {
        net::io_context io;
        tcp::acceptor a(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        port = a.local_endpoint().port();
    }
    std::ofstream conf(dir / "nginx.conf");
    conf << "daemon off;\nmaster_process on;\nworker_processes " << kIoThreads
         << ";\nuser root;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
         << (dir / "error.log").string()
         << " warn;\nevents { worker_connections 4096; }\nhttp {\n access_log "
         << (dir / "access.log").string() << ";\n client_body_temp_path " << (dir / "tmp").string()
         << ";\n keepalive_requests 1000000;\n keepalive_timeout 60s;\n"
            " server {\n  listen 127.0.0.1:"
         << port << " ssl;\n  ssl_certificate " << setup.cert.string()
         << ";\n  ssl_certificate_key " << setup.key.string()
         << ";\n  ssl_protocols TLSv1.2 TLSv1.3;\n  root " << (dir / "www").string()
         << ";\n  default_type application/json;\n }\n}\n";
    conf.close();
    std::string conf_path = (dir / "nginx.conf").string();
    std::vector<std::string> args = {binary, "-c", conf_path, "-p", dir.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    pinTo(kIoThreads);  // nginx's workers on the cores of the server it is compared with
    const int spawned = posix_spawn(&pid, binary, nullptr, nullptr, argv.data(), environ);
    pinTo(0);
    if (spawned != 0) return -1;
    // Up when it answers.
    for (int i = 0; i < 200; ++i) {
        net::io_context io;
        tcp::socket s(io);
        beast::error_code ec;
        s.connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            ec);
        if (!ec) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

// CPU seconds (user and system) of nginx's worker processes, the children of `master`.
double nginxCpuSeconds(pid_t master) {
    std::ifstream children("/proc/" + std::to_string(master) + "/task/" + std::to_string(master) +
                           "/children");
    double seconds = 0;
    for (pid_t worker = 0; children >> worker;) seconds += cpuSeconds(worker);
    return seconds;
}

// The two servers take turns, kRounds times, so a change in the machine's load (other work on
// shared cores) falls on both alike; the ratio reported is the median of the rounds'.
void BM_OrderListVersusNginx(benchmark::State& state) {
    constexpr int kRounds = 5;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        auto poll = request(http::verb::post, "/gameapi/orderList", pollBody(0));
        std::string body;
        {
            net::io_context io;
            ssl::context tls = clientTls();
            net::co_spawn(
                io,
                [&]() -> net::awaitable<void> {
                    auto ex = co_await net::this_coro::executor;
                    Connection c(ex, tls);
                    if (co_await open(c, setup.port)) co_await roundTrip(c, poll, &body);
                },
                net::detached);
            io.run();
        }
        int nginx_port = 0;
        pid_t nginx = startNginx(body, nginx_port);
        if (nginx <= 0) {
            state.SkipWithError("nginx (/usr/sbin/nginx) could not be started: make deps");
            break;
        }
        const auto static_file = request(http::verb::get, "/orderList", "");
        std::vector<double> ratios;
        double server_total = 0, nginx_total = 0, server_cpu = 0, nginx_cpu = 0;
        int64_t server_failed = 0, nginx_failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            int64_t failed = 0;
            double cpu = cpuSeconds(setup.server);
            const double server_rate = blast(setup.port, poll, failed);
            server_cpu += cpuSeconds(setup.server) - cpu;
            server_failed += failed;
            cpu = nginxCpuSeconds(nginx);
            const double nginx_rate = blast(nginx_port, static_file, failed);
            nginx_cpu += nginxCpuSeconds(nginx) - cpu;
            nginx_failed += failed;
            server_total += server_rate;
            nginx_total += nginx_rate;
            if (nginx_rate > 0) ratios.push_back(server_rate / nginx_rate);
        }
        kill(nginx, SIGTERM);
        waitpid(nginx, nullptr, 0);
        std::sort(ratios.begin(), ratios.end());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["server_per_s"] = server_total / kRounds;
        state.counters["nginx_per_s"] = nginx_total / kRounds;
        state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        state.counters["ratio_min"] = ratios.empty() ? 0 : ratios.front();
        state.counters["ratio_max"] = ratios.empty() ? 0 : ratios.back();
        state.counters["server_failed"] = static_cast<double>(server_failed);
        state.counters["nginx_failed"] = static_cast<double>(nginx_failed);
        // CPU per answer: the CPU time covers each blast's warm-up second as well, at about
        // the same rate.
        const double answered = std::chrono::duration<double>(kBlastTime).count() + 1;
        state.counters["server_cpu_us"] =
            server_total > 0 ? server_cpu / (server_total * answered) * 1e6 : 0;
        state.counters["nginx_cpu_us"] =
            nginx_total > 0 ? nginx_cpu / (nginx_total * answered) * 1e6 : 0;
        state.counters["reply_bytes"] = static_cast<double>(body.size());
        state.SetLabel("64 connections, 5 rounds each; target ratio >= 0.75");
    }
}

// The same polls against a second server on the same database with kMoreIoThreads I/O threads,
// the two taking turns: with the cores to run them, more threads must answer more.
void BM_OrderListWithEightIoThreads(benchmark::State& state) {
    constexpr int kRounds = 5;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        auto poll = request(http::verb::post, "/gameapi/orderList", pollBody(0));
        std::vector<double> ratios;
        double four_total = 0, eight_total = 0, four_cpu = 0, eight_cpu = 0;
        int64_t failed_total = 0;
        for (int round = 0; round < kRounds; ++round) {
            int64_t failed = 0;
            double cpu = cpuSeconds(setup.server);
            const double four = blast(setup.port, poll, failed);
            four_cpu += cpuSeconds(setup.server) - cpu;
            cpu = cpuSeconds(setup.server8);
            const double eight = blast(setup.port8, poll, failed);
            eight_cpu += cpuSeconds(setup.server8) - cpu;
            failed_total += failed;
            four_total += four;
            eight_total += eight;
            if (four > 0) ratios.push_back(eight / four);
        }
        std::sort(ratios.begin(), ratios.end());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["four_per_s"] = four_total / kRounds;
        state.counters["eight_per_s"] = eight_total / kRounds;
        state.counters["speedup"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        state.counters["speedup_min"] = ratios.empty() ? 0 : ratios.front();
        state.counters["speedup_max"] = ratios.empty() ? 0 : ratios.back();
        state.counters["failed"] = static_cast<double>(failed_total);
        const double answered = std::chrono::duration<double>(kBlastTime).count() + 1;
        state.counters["four_cpu_us"] =
            four_total > 0 ? four_cpu / (four_total * answered) * 1e6 : 0;
        state.counters["eight_cpu_us"] =
            eight_total > 0 ? eight_cpu / (eight_total * answered) * 1e6 : 0;
        state.SetLabel(std::to_string(std::thread::hardware_concurrency()) +
                       " cores here; 8 I/O threads against 4, 5 rounds; target speedup >= 1.5");
    }
}

BENCHMARK(BM_IdleConnectionsMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TenThousandPollers)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SlowClientsVersusANewcomersLogin)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_HashFloodFromOneAddress)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SlowClientsFillTheConnections)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OrderListVersusNginx)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OrderListWithEightIoThreads)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    cores.total = std::max(1u, std::thread::hardware_concurrency());
    cores.apart = cores.total >= kMoreIoThreads + 4;
    signal(SIGPIPE, SIG_IGN);

    std::string pattern = std::filesystem::temp_directory_path() / "gameserver-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    setup.dir = pattern;
    setup.cert = setup.dir / "data" / "cert.pem";
    setup.key = setup.dir / "data" / "key.pem";
    // Both servers before any thread of this process starts; the second once the first has
    // seeded the database they share.
    auto startServer = [](unsigned io_threads, bool seed, pid_t& pid, bool shipped = false) {
        int ready[2];
        if (pipe(ready) != 0) return 0;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            runServer(ready[1], io_threads, seed, shipped);
        }
        close(ready[1]);
        std::string line;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') line += c;
        close(ready[0]);
        return line.empty() ? 0 : std::stoi(line);
    };
    int status = 0;
    // Each server pins itself in its child; this process, the clients, keeps to the others.
    pinTo(0);
    setup.port = startServer(kIoThreads, true, setup.server);
    if (setup.port > 0) setup.port8 = startServer(kMoreIoThreads, false, setup.server8);
    if (setup.port8 > 0)
        setup.port_shipped = startServer(kIoThreads, false, setup.server_shipped, true);
    if (setup.port == 0 || setup.port8 == 0 || setup.port_shipped == 0) {
        std::fprintf(stderr, "bench_gameserver: a server did not start\n");
        for (pid_t pid : {setup.server, setup.server8, setup.server_shipped})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, &status, 0);
            }
        return 1;
    }
    std::ifstream sessions(setup.dir / "sessions");
    for (std::string s; std::getline(sessions, s);) setup.sessions.push_back(s);
    if (cores.apart)
        std::printf(
            "server pid %d on 127.0.0.1:%d; servers and nginx on cores 0-%u (the 4-thread "
            "server and nginx on 0-%u), %u client threads on cores %u-%u\n",
            setup.server, setup.port, kMoreIoThreads - 1, kIoThreads - 1, cores.clientThreads(),
            kMoreIoThreads, cores.total - 1);
    else
        std::printf(
            "server pid %d on 127.0.0.1:%d, %u cores shared by servers, nginx and clients\n",
            setup.server, setup.port, cores.total);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (pid_t pid : {setup.server, setup.server8, setup.server_shipped}) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(setup.dir, ignored);
    return 0;
}
