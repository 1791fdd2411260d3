/*
 * Each update turns two inputs, a loss of window focus and the pause key, into at most one pause
 * or resume call, chosen by which panels are active.
 */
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
    // Stored ahead of the early returns, so a focus loss that comes behind a settings panel is
    // spent and does not pause the level once the panel closes.
    hadFocus_ = focus;
    GameManager* gm = GameManager::instance.get();
    // A finished level, or one behind its settings, is not paused or resumed from here.
    if (!gm || gm->isOver || gm->isCompleted || shown(gm->settingPanel) ||
        shown(gm->customizationPanel))
        return;
    const bool paused = shown(gm->pnPause);
    const bool playing = !paused && shown(gm->pnGamePlay);
    if (lostFocus) {
        if (playing) gm->btn_pause();
        return;
    }
    if (!w.input().getKeyDown(key)) return;
    if (paused)
        gm->btn_resume();
    else if (playing)
        gm->btn_pause();
}
