// Per-frame cost of the game-server client: the network pump runs every frame, so with
// nothing in flight it must cost next to nothing; with exchanges waiting on a server it pays
// one non-blocking libcurl pass; an exchange that opens a TLS connection must not stall the
// frames it spans.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../tests/server/tls_test_server.h"
#include "platform/engine/log.h"
#include "platform/services/http_transport.h"
#include "platform/services/network_pump.h"
#include "platform/services/settings.h"
#include "server/http_client.h"

namespace {

void BM_PumpIdle(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::HttpTransport::instance();  // registers its poll with the pump
    for (auto _ : state) engine::NetworkPump::run();
}
BENCHMARK(BM_PumpIdle);

void BM_PumpTenInFlight(benchmark::State& state) {
    constexpr int kInFlight = 10;
    engine::Log::setEcho(false);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    tls_test::Server server;
    server.respond([&](const httplib::Request&, httplib::Response& response) {
        server.waitForRelease();
        response.set_content(R"({"code":200,"msg":"ok"})", "application/json");
    });
    auto& settings = engine::Settings::current();
    settings.ca_file = server.caFile();
    settings.http_timeout = 600;

    int answered = 0;
    for (int i = 0; i < kInFlight; ++i)
        HttpClient::Ins().Post(server.base() + "/hold", nullptr,
                               [&](const ServerReply*, bool) { ++answered; });
    // Each exchange is then past its handshake and waiting for its answer.
    if (!tls_test::pumpUntil([&] { return server.requestCount() == kInFlight; })) {
        state.SkipWithError("the requests did not reach the server");
        return;
    }
    for (auto _ : state) engine::NetworkPump::run();
    state.counters["in_flight"] = double(engine::HttpTransport::instance().inFlight());

    server.release();
    if (!tls_test::pumpUntil([&] { return answered == kInFlight; }))
        state.SkipWithError("the exchanges did not finish");
}
BENCHMARK(BM_PumpTenInFlight)->Iterations(20000);

// One exchange per iteration on a connection of its own (the server closes each after its
// answer), with a `ca_file` to trust besides the system's roots. The time is that of the
// longest frame of the exchange; the frame that opens the connection sets it.
void BM_FrameOpeningTlsConnection(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    engine::Log::setEcho(false);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    tls_test::Server server;
    server.respond([](const httplib::Request&, httplib::Response& response) {
        response.set_header("Connection", "close");
        response.set_content(R"({"code":200,"msg":"ok"})", "application/json");
    });
    auto& settings = engine::Settings::current();
    settings.ca_file = server.caFile();
    settings.http_timeout = 10;

    double frames = 0, total = 0;
    for (auto _ : state) {
        bool done = false, ok = false;
        HttpClient::Ins().Post(
            server.base() + "/connect", nullptr,
            [&](const ServerReply*, bool success) { done = true, ok = success; });
        double longest = 0;
        while (!done) {
            const auto start = Clock::now();
            engine::NetworkPump::run();
            const double spent = std::chrono::duration<double>(Clock::now() - start).count();
            longest = std::max(longest, spent);
            total += spent;
            ++frames;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ok) {
            state.SkipWithError("the exchange failed");
            return;
        }
        state.SetIterationTime(longest);
    }
    state.counters["frames_per_exchange"] = frames / double(state.iterations());
    state.counters["pump_ms_per_exchange"] = 1e3 * total / double(state.iterations());
}
BENCHMARK(BM_FrameOpeningTlsConnection)->UseManualTime()->Unit(benchmark::kMillisecond);

// An answer near the 8 MiB limit: the time is that of the longest frame of the exchange, the
// one that hands the reply on (read as UTF-8, its beginning logged); the callback does nothing.
void BM_FrameDeliveringLargeReply(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    engine::Log::setEcho(false);
    engine::Log::setEnabled(true);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    std::string body = R"({"code":200,"msg":"ok","data":[{"sessionId":"s"})";
    while (body.size() + 40 < engine::HttpTransport::kMaxBody) body += R"(,{"orderNo":"A1","n":1})";
    body += "]}";
    tls_test::Server server;
    server.respondWith(200, body);
    auto& settings = engine::Settings::current();
    settings.ca_file = server.caFile();
    settings.http_timeout = 30;

    for (auto _ : state) {
        bool done = false, ok = false;
        HttpClient::Ins().Post(
            server.base() + "/large", nullptr,
            [&](const ServerReply*, bool success) { done = true, ok = success; });
        double longest = 0;
        while (!done) {
            const auto start = Clock::now();
            engine::NetworkPump::run();
            longest =
                std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ok) {
            state.SkipWithError("the exchange failed");
            return;
        }
        state.SetIterationTime(longest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_FrameDeliveringLargeReply)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
