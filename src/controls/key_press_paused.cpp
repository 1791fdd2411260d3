#include "controls/key_press_paused.h"

#include <utility>

#include "levels/game_manager.h"
#include "platform/engine/world.h"

void KeyPressPaused::update() {
    auto& w = world();
    // A won or lost level stays as its end left it: a speed key would run a lost level on
    // behind its panel.
    if (const GameManager* gm = GameManager::instance.get(); gm && (gm->isOver || gm->isCompleted))
        return;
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
