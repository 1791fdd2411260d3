// Building one level's navigation mesh from its floor, walls, platforms, ramps, stairs and links,
// as the level does when it is first shown: one case per shipped level (target: 30 ms at most).
#include <benchmark/benchmark.h>

#include <vector>

#include "levels/level_catalog.h"
#include "platform/physics/navigation.h"

namespace {

void BM_NavMeshBuild(benchmark::State& state) {
    const LevelPlan& plan =
        shippedLevels()->levels.at(static_cast<std::size_t>(state.range(0) - 1));
    const engine::NavGeometry geometry = plan.navGeometry();
    int polygons = 0;
    for (auto _ : state) {
        auto mesh = engine::NavMesh::build(geometry);
        if (!mesh) {
            state.SkipWithError("no mesh");
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = polygons;
    state.counters["boxes"] = static_cast<double>(geometry.boxes.size());
    state.counters["slopes"] = static_cast<double>(geometry.slopes.size());
    state.counters["links"] = static_cast<double>(geometry.links.size());
}

}  // namespace

BENCHMARK(BM_NavMeshBuild)->DenseRange(1, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
