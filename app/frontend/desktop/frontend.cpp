#include "frontend/desktop/frontend.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "frontend/window/game_window.h"
#include "headless_runner.h"

namespace {

// A frame that took longer (a stall, a debugger) counts as this long, so the game does not
// jump ahead.
constexpr double kLongestFrame = 1.0 / 3;
// Frames of a screenshot run take this long whatever the machine's speed, so the picture
// is the same on every run.
constexpr float kScreenshotFrame = 1.0f / 60;

// The script's frames: events, a frame of the world, the picture drawn and shown. Frames run
// as fast as the machine draws them, at the runner's fixed step, so a script plays the same on
// every run.
int runScript(engine::World& world, frontend::GameWindow& window, const AppOptions& options,
              std::function<nlohmann::json()> saved, std::vector<engine::LogLine> earlier) {
    std::ifstream script(options.script);
    if (!script) {
        std::cerr << "error: cannot read script " << options.script.string() << "\n";
        return 2;
    }
    HeadlessRunner runner(world, std::cout, std::move(saved), std::move(earlier));
    runner.setFrameStep([&] {
        window.step(HeadlessRunner::kFrameTime);
        // Closing the window ends the script as quitting ends the game.
        if (window.closeRequested()) world.platform().quitRequested = true;
        window.draw();
        window.present();
    });
    runner.setExtraCommands([&](const std::string& command, std::istream& rest) {
        if (command != "screenshot") return false;
        std::string file;
        if (!(rest >> file)) throw ScriptError("screenshot: missing the file name");
        std::string extra;
        if (rest >> extra) throw ScriptError("screenshot: unexpected '" + extra + "'");
        window.draw();
        std::string why;
        if (!window.capture(file, why)) throw ScriptError("screenshot: " + why);
        window.present();
        return true;
    });
    window.step(0);  // the first scene loads at the end of this frame
    return runner.run(script, std::cerr);
}

}  // namespace

int runWindowed(engine::World& world, const AppOptions& options,
                std::function<nlohmann::json()> saved, std::vector<engine::LogLine> earlier) {
    std::string error;
    auto window = frontend::GameWindow::open(world, options.width, options.height, error);
    if (!window) {
        std::cerr << "game: " << error << "\n";
        return 1;
    }
    window->setSafeArea(options.safeArea);
    if (!options.script.empty())
        return runScript(world, *window, options, std::move(saved), std::move(earlier));
    const bool screenshot = !options.screenshot.empty();
    const double framePeriod = 1.0 / window->refreshRate();
    const double tick = 1.0 / double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();

    for (int frames = 0;; ++frames) {
        if (screenshot && frames >= options.frames) {
            window->draw();
            if (!window->capture(options.screenshot, error)) {
                std::cerr << "game: " << error << "\n";
                return 1;
            }
            return 0;
        }
        const Uint64 start = SDL_GetPerformanceCounter();
        const double elapsed = std::min(double(start - last) * tick, kLongestFrame);
        last = start;
        window->step(screenshot ? kScreenshotFrame : float(elapsed));
        if (window->closeRequested() || world.platform().quitRequested) return 0;
        if (window->wantsDraw()) {
            window->draw();
            window->present();
        }
        // Without vertical sync the loop would spin; keep to the display's rate.
        if (!screenshot) {
            double spent = double(SDL_GetPerformanceCounter() - start) * tick;
            if (spent < framePeriod) SDL_Delay(Uint32((framePeriod - spent) * 1000));
        }
    }
}
