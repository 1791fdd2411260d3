/*
 * Passes the panel's presses to look_settings and then redraws from what was saved, so the widgets
 * and the player's controller follow the stored values, not the press itself.
 */
#include "controls/look_settings_panel.h"

#include "core/look_settings.h"

// At step 1 this asks for 0, which setStep brings back to 1.
void LookSettingsPanel::LookSlower() {
    look_settings::setStep(look_settings::step() - 1);
    refresh();
}

void LookSettingsPanel::LookFaster() {
    look_settings::setStep(look_settings::step() + 1);
    refresh();
}

void LookSettingsPanel::InvertY(bool on) {
    look_settings::setInvertY(on);
    refresh();
}

void LookSettingsPanel::start() {
    if (invertYToggle) invertYToggle->setIsOn(look_settings::invertY());
    refresh();
}

// Repeated every frame, so a change saved elsewhere also reaches this panel and its player.
void LookSettingsPanel::update() { refresh(); }

void LookSettingsPanel::refresh() {
    const int step = look_settings::step();
    if (LookLevel) LookLevel->text = look_settings::caption(step);
    if (lookSlowerButton) lookSlowerButton->interactable = step > 1;
    if (lookFasterButton) lookFasterButton->interactable = step < look_settings::kSteps;
    if (player) {
        player->lookScale = look_settings::scale();
        player->invertY = look_settings::invertY();
    }
}
