// A long order list must not freeze a frame: parsing it runs off the frame (the poll's digest),
// and the frame it arrives in only goes through the entries. Here 150,000 orders, all credited
// before (the list a server keeps sending while its acknowledgements are lost). The frame's part
// should stay far below 50 ms; the parse may take longer, on its own thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/save_store.h"
#include "economy/coin_orders.h"
#include "server/http_client.h"

namespace {

constexpr int kOrders = 150000;

std::string orderNo(int i) { return "ORD" + std::to_string(1000000 + i); }

const std::string& listBody() {
    static const std::string body = [] {
        std::string text = R"({"code":200,"msg":"OK","data":[)";
        for (int i = 0; i < kOrders; ++i) {
            if (i) text += ',';
            text += R"({"orderNo":")" + orderNo(i) + R"(","payId":"COIN_5000","paymentStatus":1})";
        }
        return text + "]}";
    }();
    return body;
}

void markAll() {
    for (int i = 0; i < kOrders; ++i) SaveStore::setInt(orderNo(i), 1);
}

void BM_OrderListParsedOffTheFrame(benchmark::State& state) {
    const std::string& body = listBody();
    for (auto _ : state) benchmark::DoNotOptimize(coin_orders::readOrderList(body));
    state.counters["orders"] = kOrders;
}
BENCHMARK(BM_OrderListParsedOffTheFrame)->Unit(benchmark::kMillisecond);

void BM_OrderListOnTheFrame(benchmark::State& state) {
    markAll();
    auto read =
        std::make_shared<const coin_orders::ListedOrders>(coin_orders::readOrderList(listBody()));
    const ServerReply reply(200, listBody(), "", read);
    for (auto _ : state) coin_orders::onOrderList(&reply, true);
    state.counters["orders"] = kOrders;
}
BENCHMARK(BM_OrderListOnTheFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
