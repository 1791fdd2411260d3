#include "controls/pause_key.h"

#include "levels/game_manager.h"
#include "platform/engine/world.h"

namespace {

bool shown(const engine::Handle<engine::GameObject>& o) { return o && o->activeSelf(); }

}  // namespace

void PauseKey::update() {
    auto& w = world();
    const bool focus = w.platform().hasFocus;
    const bool lostFocus = hadFocus_ && !focus;
    hadFocus_ = focus;
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (lostFocus) {
        // A finished level, or one already stopped behind its pause or settings, stays as it is.
        const bool stopped = gm->isOver || gm->isCompleted || shown(gm->pnPause) ||
                             shown(gm->settingPanel) || shown(gm->customizationPanel);
        if (!stopped && shown(gm->pnGamePlay)) gm->btn_pause();
        return;
    }
    if (w.input().getKeyDown(key)) gm->closeTopPanel();
}
