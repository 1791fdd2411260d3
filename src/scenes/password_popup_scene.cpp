/*
 * Builds a scene in which the password popup can be opened from a settings tab, and registers it
 * by name. The builder first creates the popup from the layout, then gives the component its tab
 * and three input fields, and only then binds the clicks that call into it.
 */
#include "scenes/password_popup_scene.h"

#include "account/popup_password.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "scenes/login_scene.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;

void buildPasswordPopup(World& w, const std::shared_ptr<const UiLayout>& layout) {
    ensureBanner(w);
    SceneWiring ui(w, "PasswordPopupTest", layout);
    w.createObject("eventSystem").addComponent<EventSystem>();
    auto& popup = ui.buildThrough("PopupPassword").addComponent<PopupPassword>();
    popup.settingTab = ui.ref<GameObject>("settingTab");
    popup.oldPassword = ui.ref<InputField>("PopupPassword/oldPassword");
    popup.newPassword1 = ui.ref<InputField>("PopupPassword/newPassword1");
    popup.newPassword2 = ui.ref<InputField>("PopupPassword/newPassword2");
    // The click handlers run after this function has returned, so each keeps its own copy of the
    // handle.
    Handle<PopupPassword> p = handle(popup);
    ui.onClick("PopupPassword/Change", [p] { p->Change(); });
    ui.onClick("PopupPassword/Back", [p] { p->Back(); });
    // What the main menu's settings do when they open the popup.
    ui.onClick("settingTab/PasswordOn", [p] {
        p->settingTab->setActive(false);
        p->Show();
    });
    ui.finish();
}

}  // namespace

void registerPasswordPopupScene() {
    // The layout is fetched while the lambda is being created, so a damaged file throws at
    // registration, and every build shares the captured copy.
    SceneRegistry::add("PasswordPopupTest", [layout = shippedLayout("PasswordPopupTest")](
                                                World& w) { buildPasswordPopup(w, layout); });
}
