#pragma once
// The look speed and invert-Y rows that the menu's and the level's settings panels share.
#include <string>

#include "kits/fps_controller.h"
#include "platform/ui/ui_layout.h"

// Wires the rows laid out under `panel` ("settingTab"); in a level, `player` follows them.
void wireLookSettings(engine::SceneWiring& ui, const std::string& panel,
                      engine::Handle<kits::FpsController> player = {});
