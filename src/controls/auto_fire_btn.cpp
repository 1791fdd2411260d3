/*
 * Deactivates the toggle's object, then clears the toggle, once at start.
 */
#include "controls/auto_fire_btn.h"

#include "platform/engine/game_object.h"

void AutoFireBtn::start() {
    autoFire->gameObject().setActive(false);
    autoFire->setIsOn(false);
}
