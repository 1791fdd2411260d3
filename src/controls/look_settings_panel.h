#pragma once
// The look speed and the invert-Y switch of a settings panel, in the main menu and in a level:
// shows the saved values, saves each change at once, and in a level hands them to the player's
// controller as they change.
#include "kits/fps_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class LookSettingsPanel : public engine::Component {
  public:
    engine::Handle<engine::Text> LookLevel;
    engine::Handle<engine::Button> lookSlowerButton, lookFasterButton;
    engine::Handle<engine::Toggle> invertYToggle;
    engine::Handle<kits::FpsController> player;  // in a level only

    void LookSlower();
    void LookFaster();
    void InvertY(bool on);

    void start() override;
    void update() override;

  private:
    void refresh();
};
