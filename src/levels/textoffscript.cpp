/*
 * Publishes the component on awake, then hides txt, if it is set, once after the delay.
 */
#include "levels/textoffscript.h"

engine::Handle<textoffscript> textoffscript::instance;

void textoffscript::awake() { instance = engine::handle(*this); }

void textoffscript::start() { startRoutine(hideLater()); }

engine::Routine textoffscript::hideLater() {
    co_await engine::WaitForSeconds{0.8};
    if (txt) txt->setActive(false);
}
