// One headless frame of N objects with one component each: the cost per object shows as the
// ratio between the two sizes.
#include <benchmark/benchmark.h>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace {

struct Spinner : engine::Component {
    void update() override {
        transform().rotate(glm::vec3(0, 1, 0), 30.0f * world().clock().deltaTime());
    }
};

void BM_Frame(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::World world;
    for (int i = 0; i < state.range(0); ++i)
        world.createObject("o" + std::to_string(i)).addComponent<Spinner>();
    world.frame(1.0f / 60);
    for (auto _ : state) world.frame(1.0f / 60);
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
