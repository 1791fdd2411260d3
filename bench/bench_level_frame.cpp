// One headless frame of each level with all its enemies alive, against the 16.7 ms of a 60 fps
// frame (target: under 2%). The soldiers look, hear a shot from the player's place twice a
// second and walk in their level's crowd. The levels with a countdown have it held, so that
// they are timed in play as the others are. The busiest level is timed once more with 24
// soldiers, the most a level is meant to have.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "levels/level_catalog.h"
#include "levels/mission_ai.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/game_play_scene.h"

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60;

// A countdown that never runs out: the level keeps running however long the timing takes.
void holdCountdown(engine::World& world) {
    for (MissionAI* mission : world.findObjectsOfType<MissionAI>()) mission->timer = 1 << 30;
}

// Times frames of `level` of `catalog` in play.
void timeLevel(benchmark::State& state, std::shared_ptr<const LevelCatalog> catalog, int level) {
    engine::Log::setEcho(false);
    engine::Log::setEnabled(false);
    SaveStore::resetInMemory();
    registerGamePlayScene(std::move(catalog));
    // The level is stored once the world (and with it the test store) exists, or the store
    // starts afresh and level 1 is played.
    engine::World world(engine::Services::forTests(1.7e9));
    SaveStore::setInt(save_keys::kLevel, level);
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    holdCountdown(world);
    // The player cannot fall, so the level keeps running with every enemy walking and shooting.
    auto* health = world.find("Player")->getComponent<kits::PlayerHealth>();
    health->hitPoints = health->maxHitPoints = 1e9f;
    // A few seconds of play first, so that the soldiers are on the move when the timing starts.
    for (int i = 0; i < 60 * 5; ++i) world.frame(1.0f / 60);

    glm::vec3 shotFrom = world.find("Player")->transform().position();
    double total = 0;
    long frame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (++frame % 30 == 0) kits::makeNoise(world, shotFrom);
        world.frame(1.0f / 60);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
        if (e->dead()) state.SkipWithError("an enemy died during the run");
    if (world.clock().timeScale() <= 0) state.SkipWithError("the level ended during the run");
    state.counters["level"] = level;
    // Counted at the end, with any reinforcements that came meanwhile.
    state.counters["enemies"] = static_cast<double>(world.findObjectsOfType<kits::Enemy>().size());
    int fighting = 0;
    for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
        fighting += e->state() != kits::EnemyState::Idle && e->state() != kits::EnemyState::Patrol;
    state.counters["fighting"] = fighting;
    state.counters["share_of_60fps_frame_pct"] =
        100.0 * total / static_cast<double>(state.iterations()) / kFrameBudgetSeconds;
    engine::Log::setEnabled(true);
}

void BM_LevelFrame(benchmark::State& state) {
    timeLevel(state, shippedLevels(), static_cast<int>(state.range(0)));
}

// The level with the most soldiers, with more of them, up to the most a level may have: each
// extra one a copy of one of its own, a step beside him, walking his route.
void BM_CrowdedLevelFrame(benchmark::State& state) {
    auto catalog = std::make_shared<LevelCatalog>(*shippedLevels());
    auto busiest = std::max_element(
        catalog->levels.begin(), catalog->levels.end(),
        [](const LevelPlan& a, const LevelPlan& b) { return a.enemies.size() < b.enemies.size(); });
    std::vector<LevelEnemy>& enemies = busiest->enemies;
    const std::size_t own = enemies.size();
    for (std::size_t i = own; i < static_cast<std::size_t>(state.range(0)); ++i) {
        LevelEnemy copy = enemies[i % own];
        copy.position.x += 0.6f * static_cast<float>(i / own);
        enemies.push_back(copy);
    }
    timeLevel(state, catalog, static_cast<int>(busiest - catalog->levels.begin()) + 1);
}

}  // namespace

BENCHMARK(BM_LevelFrame)
    ->DenseRange(1, static_cast<int>(LevelCatalog::kLevelCount))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdedLevelFrame)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
