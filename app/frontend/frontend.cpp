#include "frontend/frontend.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "frontend/game_window.h"

namespace {

// A frame that took longer (a stall, a debugger) counts as this long, so the game does not
// jump ahead.
constexpr double kLongestFrame = 1.0 / 3;
// Frames of a screenshot run take this long whatever the machine's speed, so the picture
// is the same on every run.
constexpr float kScreenshotFrame = 1.0f / 60;

}  // namespace

int runWindowed(engine::World& world, const AppOptions& options) {
    std::string error;
    auto window = frontend::GameWindow::open(world, options.width, options.height, error);
    if (!window) {
        std::cerr << "game: " << error << "\n";
        return 1;
    }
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
        window->draw();
        window->present();
        // Without vertical sync the loop would spin; keep to the display's rate.
        if (!screenshot) {
            double spent = double(SDL_GetPerformanceCounter() - start) * tick;
            if (spent < framePeriod) SDL_Delay(Uint32((framePeriod - spent) * 1000));
        }
    }
}
