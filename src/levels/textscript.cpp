#include "levels/textscript.h"

namespace {

void hide(const engine::Handle<engine::GameObject>& o) {
    if (o) o->setActive(false);
}

}  // namespace

// A timer is due from every frame the object is shown; while it stays shown, the first one fires
// `timew8` seconds after it appeared and each later frame brings another. One routine stands for
// them all: it waits once, then hides in every frame until the object goes (which ends it).
void textscript::update() {
    if (!timerRunning_) startRoutine(hideAfterWait());
}

void textscript::onDisable() {
    if (!gameObject().activeInHierarchy()) timerRunning_ = false;
}

engine::Routine textscript::hideAfterWait() {
    timerRunning_ = true;
    co_await engine::WaitForSeconds{timew8};
    for (;;) {
        hide(txtimage);
        hide(parent);
        co_await engine::NextFrame{};
    }
}
