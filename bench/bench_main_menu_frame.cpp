// One headless frame of the main menu, consent given (target: under 20 microseconds).
#include <benchmark/benchmark.h>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/scenes.h"

namespace {

void BM_MainMenuFrame(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setEnabled(false);
    SaveStore::resetInMemory();
    SaveStore::setInt("accept", 1);
    registerGameScenes();
    engine::World world(engine::Services::forTests(1.7e9));
    world.loadScene("MainMenu");
    // These frames run untimed, so work done only in the scene's first frames stays out of the
    // measurement.
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);
    // An error set before the timed loop makes it run no iterations, so a wrong scene reports an
    // error and not a time.
    if (world.sceneName() != "MainMenu") state.SkipWithError("the main menu did not load");
    for (auto _ : state) world.frame(1.0f / 60);
    // Logging is switched through a static call and outlasts this function, so it is turned back
    // on; echo stays off.
    engine::Log::setEnabled(true);
}

}  // namespace

BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
