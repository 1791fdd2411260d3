/*
 * Puts a LookSettingsPanel on an object of its own, fills its widget fields from paths below
 * `panel`, and binds the two buttons and the toggle to its methods.
 */
#include "scenes/look_settings_wiring.h"

#include "controls/look_settings_panel.h"
#include "platform/engine/world.h"

void wireLookSettings(engine::SceneWiring& ui, const std::string& panel,
                      engine::Handle<kits::FpsController> player) {
    auto& look = ui.world().createObject("LookSettingsPanel").addComponent<LookSettingsPanel>();
    look.LookLevel = ui.ref<engine::Text>(panel + "/LookLevel");
    look.lookSlowerButton = ui.ref<engine::Button>(panel + "/LookSlower");
    look.lookFasterButton = ui.ref<engine::Button>(panel + "/LookFaster");
    look.invertYToggle = ui.ref<engine::Toggle>(panel + "/invertY");
    look.player = std::move(player);
    // The handlers keep a handle rather than the local reference, because they outlive this call.
    engine::Handle<LookSettingsPanel> l = engine::handle(look);
    ui.onClick(panel + "/LookSlower", [l] { l->LookSlower(); });
    ui.onClick(panel + "/LookFaster", [l] { l->LookFaster(); });
    ui.object(panel + "/invertY").getComponent<engine::Toggle>()->onValueChanged.add([l](bool on) {
        l->InvertY(on);
    });
}
