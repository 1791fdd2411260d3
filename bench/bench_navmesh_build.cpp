// Building one level's navigation mesh from its floor and walls, as the level does when it is
// first shown: one case per shipped level.
#include <benchmark/benchmark.h>

#include <vector>

#include "levels/level_catalog.h"
#include "platform/physics/navigation.h"

namespace {

std::vector<engine::Bounds> levelBoxes(const LevelPlan& plan) {
    auto box = [](glm::vec3 centre, glm::vec3 size) {
        return engine::Bounds{centre - size * 0.5f, centre + size * 0.5f};
    };
    std::vector<engine::Bounds> out{box({0, -0.5f, 0}, {plan.arena.x, 1, plan.arena.y})};
    for (const LevelBox& w : plan.walls) out.push_back(box(w.center, w.size));
    return out;
}

void BM_NavMeshBuild(benchmark::State& state) {
    const LevelPlan& plan =
        shippedLevels()->levels.at(static_cast<std::size_t>(state.range(0) - 1));
    std::vector<engine::Bounds> boxes = levelBoxes(plan);
    int polygons = 0;
    for (auto _ : state) {
        auto mesh = engine::NavMesh::build(boxes);
        if (!mesh) {
            state.SkipWithError("no mesh");
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = polygons;
    state.counters["boxes"] = static_cast<double>(boxes.size());
}

}  // namespace

BENCHMARK(BM_NavMeshBuild)->DenseRange(1, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
