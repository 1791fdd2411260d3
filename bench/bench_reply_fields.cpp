// Reading a reply must cost time in proportion to its size: an order list of many small
// entries, from a few kilobytes up to the transport's 8 MiB limit, read as the order poll reads
// it (the envelope, then each entry of "data"). The ns_per_byte counter should not grow with
// the size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/services/http_transport.h"
#include "server/reply_fields.h"

namespace {

// {"code":200,"msg":"ok","data":[{},{},...]} of about `bytes` bytes.
std::string orderListOf(size_t bytes) {
    const std::string head = R"({"code":200,"msg":"ok","data":[{})", tail = "]}";
    std::string text = head;
    text.reserve(bytes);
    while (text.size() + 3 + tail.size() <= bytes) text += ",{}";
    return text + tail;
}

void BM_ReadOrderList(benchmark::State& state) {
    const std::string reply = orderListOf(static_cast<size_t>(state.range(0)));
    size_t entries = 0;
    for (auto _ : state) {
        const ReplyFields fields = ReplyFields::parse(reply);
        entries = fields.array("data").size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations() * reply.size()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadOrderList)
    ->Arg(8 << 10)
    ->Arg(1 << 20)
    ->Arg(engine::HttpTransport::kMaxBody)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
