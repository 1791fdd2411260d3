// The window's frames on the busiest level at 1280x720 under a private Xvfb (Mesa's software
// renderer where there is no GPU): 600 frames as the game runs them, for the median and 99th
// percentile frame time, then 600 more with each stage waited for, for the split between the
// game's logic, drawing the first-person scene and drawing the widgets over it.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "frontend/window/game_window.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "levels/level_catalog.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/game_play_scene.h"
#include "x_display.h"

namespace {

constexpr int kFrames = 600;
// Played at the start of each run and left out of the samples, so one call of run steps the world
// 630 frames, 10.5 s of game time.
constexpr int kWarmUp = 30;
// About 16.67 ms. It is only printed beside the results: a slower frame does not change the exit
// status.
constexpr double kBudgetMs = 1000.0 / 60;

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int busiestLevel() {
    const auto& levels = shippedLevels()->levels;
    auto it = std::max_element(levels.begin(), levels.end(), [](const auto& a, const auto& b) {
        return a.enemies.size() < b.enemies.size();
    });
    // Levels are numbered from 1 and the vector from 0, so index 4 gives level 5. On a tie
    // max_element keeps the first.
    return static_cast<int>(it - levels.begin()) + 1;
}

// Sorts its own copy, so the caller's samples stay in frame order. With 600 samples, p 50 reads
// index 300 and p 99 index 594; the min keeps p 100 on the last element. `v` must not be empty,
// since size() - 1 would wrap around.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size())));
    return v[i];
}

// Milliseconds, one entry per measured frame in each vector, so the same index means the same
// frame in all four.
struct Samples {
    std::vector<double> frame, logic, scene, widgets;
};

Samples run(frontend::GameWindow& window, bool timed) {
    window.setTimed(timed);
    Samples s;
    for (int i = 0; i < kWarmUp + kFrames; ++i) {
        Clock::time_point start = Clock::now();
        window.step(1.0f / 60);
        Clock::time_point logicDone = Clock::now();
        window.draw();
        window.present();
        // GL may queue commands and return early; waiting here brings the rest of the drawing into
        // this frame's time instead of the next one's.
        if (timed) glFinish();
        Clock::time_point end = Clock::now();
        if (i < kWarmUp) continue;
        s.frame.push_back(ms(end - start));
        s.logic.push_back(ms(logicDone - start));
        s.scene.push_back(window.lastDrawTimes().scene * 1000);
        s.widgets.push_back(window.lastDrawTimes().widgets * 1000);
    }
    return s;
}

}  // namespace

int main() {
    std::string why;
    if (!XDisplay::ensure(why)) {
        std::fprintf(stderr, "bench_render_frame: %s\n", why.c_str());
        return 1;
    }
    engine::Log::setEcho(false);
    SaveStore::resetInMemory();
    registerGamePlayScene();
    const int level = busiestLevel();
    SaveStore::setInt(save_keys::kLevel, level);
    engine::World world(engine::Services::forTests(1.7e9));
    auto window = frontend::GameWindow::open(world, 1280, 720, why);
    if (!window) {
        std::fprintf(stderr, "bench_render_frame: %s\n", why.c_str());
        return 1;
    }
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) window->step(1.0f / 60);
    // The player cannot fall, so the level keeps running with every enemy walking and shooting.
    auto* health = world.find("Player")->getComponent<kits::PlayerHealth>();
    health->hitPoints = health->maxHitPoints = 1e9f;
    // Counted before the timed frames, so the printed number is that of the start.
    const std::size_t enemies = world.findObjectsOfType<kits::Enemy>().size();

    // Both runs go on in the same world, so the split figures come from a later stretch of play
    // than the plain ones.
    Samples plain = run(*window, false);
    Samples split = run(*window, true);
    // A dead enemy would make the later frames cheaper, so no figures are printed then.
    for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
        if (e->dead()) {
            std::fprintf(stderr, "bench_render_frame: an enemy died during the run\n");
            return 1;
        }

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("level %d (%zu enemies), 1280x720, %d frames, renderer: %s\n", level, enemies,
                kFrames, renderer ? renderer : "?");
    std::printf("frame time: median %.2f ms, p99 %.2f ms (60 fps budget %.1f ms)\n",
                percentile(plain.frame, 50), percentile(plain.frame, 99), kBudgetMs);
    std::printf("with each stage finished before the next (median / p99):\n");
    // Each row is ranked on its own, and the whole frame also holds the present and the final
    // wait, so the stage rows need not add up to it.
    std::printf("  whole frame     %7.2f / %7.2f ms\n", percentile(split.frame, 50),
                percentile(split.frame, 99));
    std::printf("  game logic      %7.2f / %7.2f ms\n", percentile(split.logic, 50),
                percentile(split.logic, 99));
    std::printf("  scene drawing   %7.2f / %7.2f ms\n", percentile(split.scene, 50),
                percentile(split.scene, 99));
    std::printf("  widget drawing  %7.2f / %7.2f ms\n", percentile(split.widgets, 50),
                percentile(split.widgets, 99));
    return 0;
}
