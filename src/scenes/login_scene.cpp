/*
 * Builds the login scene and the message banner that other scenes share. The login builder makes
 * sure of the banner first, then creates the SplashScene component, builds the layout's panels and
 * fills the component's references from them. The banner has a wiring of its own, separate from
 * that of the scene which asks for it.
 */
#include "scenes/login_scene.h"

#include "account/splash_scene.h"
#include "core/tips.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;

void buildLogin(World& w, const std::shared_ptr<const UiLayout>& layout) {
    ensureBanner(w);
    SceneWiring ui(w, "Login", layout);
    auto& s = w.createObject("SplashScene").addComponent<SplashScene>();
    s.eventSystem = handle(w.createObject("eventSystem").addComponent<EventSystem>());

    // The lookups below name objects inside both panels, so the layout has to be built as far as
    // the second panel before them.
    ui.buildThrough("registerPanel");
    s.loginPanel = ui.ref<GameObject>("loginPanel");
    s.accountInput = ui.ref<InputField>("loginPanel/accountInput");
    s.passwordInput = ui.ref<InputField>("loginPanel/passwordInput");
    s.loginBtn = ui.ref<Button>("loginPanel/loginBtn");
    s.showRegisterBtn = ui.ref<Button>("loginPanel/showRegisterBtn");
    s.registerPanel = ui.ref<GameObject>("registerPanel");
    s.registerAccountInput = ui.ref<InputField>("registerPanel/registerAccountInput");
    s.registerPassword1 = ui.ref<InputField>("registerPanel/registerPassword1");
    s.registerPassword2 = ui.ref<InputField>("registerPanel/registerPassword2");
    s.registerBtn = ui.ref<Button>("registerPanel/registerBtn");
    s.returnBtn = ui.ref<Button>("registerPanel/returnBtn");
    ui.finish();
}

}  // namespace

void ensureBanner(World& w) {
    // With Tips::Ins set the call changes nothing, so a scene builder can call it without checking
    // first.
    if (Tips::Ins) return;
    // Below the menu's counters and between its button columns; a banner never takes presses
    // meant for what lies under it.
    SceneWiring ui(w, "banner", shippedLayout("banner"));
    Tips& tips = ui.buildThrough("Tips").addComponent<Tips>();
    tips.bg = ui.ref<Image>("Tips/bg");
    tips.msgTxt = ui.ref<Text>("Tips/bg/msgTxt");
    ui.finish();
}

void registerLoginScene() {
    // The result is dropped here; ensureBanner asks for the layout again when it builds the
    // banner.
    shippedLayout("banner");
    SceneRegistry::add("Login",
                       [layout = shippedLayout("Login")](World& w) { buildLogin(w, layout); });
}
