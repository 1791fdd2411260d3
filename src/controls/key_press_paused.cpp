#include "controls/key_press_paused.h"

#include <utility>

#include "platform/engine/world.h"

void KeyPressPaused::update() {
    auto& w = world();
    // Tested in this order: when several keys go down together, the first one wins.
    const std::pair<const std::string*, float> speeds[] = {
        {&motionSlow0, 0.0f}, {&motionSlow1, 0.05f}, {&motionMedium, 0.3f}, {&motionFast, 1.0f}};
    for (const auto& [key, scale] : speeds) {
        if (w.input().getKeyDown(*key)) {
            w.clock().setTimeScale(scale);
            return;
        }
    }
}
