// One headless frame of the busiest level with all its enemies alive, against the 16.7 ms of a
// 60 fps frame (target: under 1%).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "levels/level_catalog.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/game_play_scene.h"

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60;

int busiestLevel() {
    const auto& levels = shippedLevels()->levels;
    auto it = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
        return a.enemies.size() < b.enemies.size();
    });
    return static_cast<int>(it - levels.begin()) + 1;
}

void BM_BusiestLevelFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setEnabled(false);
    SaveStore::resetInMemory();
    registerGamePlayScene();
    int level = busiestLevel();
    SaveStore::setInt(save_keys::kLevel, level);
    engine::World world(engine::Services::forTests(1.7e9));
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    // The player cannot fall, so the level keeps running with every enemy walking and shooting.
    auto* health = world.find("Player")->getComponent<kits::PlayerHealth>();
    health->hitPoints = health->maxHitPoints = 1e9f;
    std::size_t enemies = world.findObjectsOfType<kits::Enemy>().size();

    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        world.frame(1.0f / 60);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
        if (e->dead()) state.SkipWithError("an enemy died during the run");
    state.counters["level"] = level;
    state.counters["enemies"] = static_cast<double>(enemies);
    state.counters["share_of_60fps_frame_pct"] =
        100.0 * total / static_cast<double>(state.iterations()) / kFrameBudgetSeconds;
    engine::Log::setEnabled(true);
}

}  // namespace

BENCHMARK(BM_BusiestLevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
