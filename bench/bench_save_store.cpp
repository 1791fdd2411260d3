// SaveStore reads against a plain hash map of the same keys, with the allocations they make, and
// the cost of flushing one change in a small and in a large store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/log.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every allocation of the process is counted, so a read that allocates shows. GCC cannot see that
// the matching deletes below are replaced as well.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

// The keys a frame of the main menu and a level read, plus padding so the store is not tiny.
std::vector<std::string> readKeys() {
    std::vector<std::string> keys;
    for (std::string_view k : {save_keys::kScore, save_keys::kGrenade, save_keys::kGiveHealth,
                               save_keys::kDiamond, save_keys::kLevel, save_keys::kLevelUnlock,
                               save_keys::kRateUs, save_keys::kEliteMissionPanel,
                               save_keys::kRoyaleBattlePanel, save_keys::kCombatFieldPanel})
        keys.emplace_back(k);
    for (const auto& r : save_keys::kRentals) keys.emplace_back(r.flag);
    for (int c = 1; c <= save_keys::kControlCount; ++c) keys.push_back(save_keys::customizedKey(c));
    return keys;
}

constexpr int kPadding = 200;

void fillStore(const std::vector<std::string>& keys, bool text) {
    SaveStore::resetInMemory();
    for (int i = 0; i < kPadding; ++i) SaveStore::setInt("pad" + std::to_string(i), i);
    for (const auto& k : keys) {
        if (text) {
            SaveStore::setString(k, "a text longer than the small-string buffer");
        } else {
            SaveStore::setInt(k, 7);
        }
    }
}

template <class Value>
std::unordered_map<std::string, Value> plainMap(const std::vector<std::string>& keys, Value value) {
    std::unordered_map<std::string, Value> map;
    for (int i = 0; i < kPadding; ++i) map.emplace("pad" + std::to_string(i), Value{});
    for (const auto& k : keys) map.emplace(k, value);
    return map;
}

// Reports reads per second, and the allocations of 1000 rounds of reads made outside the timed
// loop (where the harness allocates too).
template <class Read>
void readLoop(benchmark::State& state, const std::vector<std::string>& keys, Read read) {
    const long before = allocations.load();
    for (int round = 0; round < 1000; ++round)
        for (const auto& k : keys) benchmark::DoNotOptimize(read(k));
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
    for (auto _ : state) {
        for (const auto& k : keys) benchmark::DoNotOptimize(read(k));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

void BM_MapIntRead(benchmark::State& state) {
    auto keys = readKeys();
    auto map = plainMap<std::int32_t>(keys, 7);
    readLoop(state, keys, [&](const std::string& k) {
        auto it = map.find(k);
        return it == map.end() ? 0 : it->second;
    });
}

void BM_StoreIntRead(benchmark::State& state) {
    auto keys = readKeys();
    fillStore(keys, false);
    readLoop(state, keys, [](const std::string& k) { return SaveStore::getInt(k); });
}

void BM_MapTextRead(benchmark::State& state) {
    auto keys = readKeys();
    auto map = plainMap<std::string>(keys, "a text longer than the small-string buffer");
    static const std::string empty;
    readLoop(state, keys, [&](const std::string& k) {
        auto it = map.find(k);
        return (it == map.end() ? empty : it->second).size();
    });
}

void BM_StoreTextRead(benchmark::State& state) {
    auto keys = readKeys();
    fillStore(keys, true);
    readLoop(state, keys, [](const std::string& k) { return SaveStore::getString(k).size(); });
}

// One changed key, then flush, in a store of state.range(0) keys on a real file.
void BM_FlushOneKey(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "bench_save_store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const fs::path dir = pattern;
    SaveStore::resetInMemory();
    if (!SaveStore::openFolder(dir)) {
        state.SkipWithError("cannot open the save folder");
        return;
    }
    for (std::int64_t i = 0; i < state.range(0); ++i)
        SaveStore::setInt("key" + std::to_string(i), static_cast<std::int32_t>(i));
    SaveStore::flush();
    std::int32_t n = 0;
    const std::string changed = "key" + std::to_string(state.range(0) / 2);
    for (auto _ : state) {
        SaveStore::setInt(changed, ++n);
        if (!SaveStore::flush()) state.SkipWithError("flush failed");
    }
    SaveStore::close();
    fs::remove_all(dir);
}

BENCHMARK(BM_MapIntRead);
BENCHMARK(BM_StoreIntRead);
BENCHMARK(BM_MapTextRead);
BENCHMARK(BM_StoreTextRead);
BENCHMARK(BM_FlushOneKey)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the comparisons the store is held to.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            if (auto it = r.counters.find("allocations"); it != r.counters.end())
                allocs[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> times, allocs;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const std::string& a, const std::string& b,
                     const char* limit) {
        if (!reporter.times.count(a) || !reporter.times.count(b)) return;
        std::printf("%-34s %6.2fx  (%s)\n", what, reporter.times[a] / reporter.times[b], limit);
    };
    std::printf("\n");
    ratio("int read, store / plain map", "BM_StoreIntRead", "BM_MapIntRead", "at most 2x");
    ratio("text read, store / plain map", "BM_StoreTextRead", "BM_MapTextRead", "at most 2x");
    ratio("flush of 1 key, 100000 / 100 keys", "BM_FlushOneKey/100000", "BM_FlushOneKey/100",
          "about 1x");
    for (const auto& [name, count] : reporter.allocs)
        if (name.starts_with("BM_Store"))
            std::printf("%-34s %6.0f   (must be 0)\n", (name + " allocations").c_str(), count);
    benchmark::Shutdown();
    return 0;
}
