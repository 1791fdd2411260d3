// Per-frame cost of the game-server client: the network pump runs every frame, so with
// nothing in flight it must cost next to nothing; with exchanges waiting on a server it pays
// one non-blocking libcurl pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "../tests/server/tls_test_server.h"
#include "platform/http_transport.h"
#include "platform/log.h"
#include "platform/network_pump.h"
#include "platform/settings.h"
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

}  // namespace

BENCHMARK_MAIN();
