#include "scenes/password_popup_scene.h"

#include "platform/widgets.h"
#include "platform/world.h"
#include "scenes/login_scene.h"
#include "server/popup_password.h"

namespace {

using namespace engine;

template <class W>
W& widgetAt(World& w, const char* name, GameObject* parent, float y) {
    GameObject& o = w.createObject(name, parent);
    o.transform().setPosition({640, y, 0});
    W& widget = o.addComponent<W>();
    widget.size = {420, 52};
    return widget;
}

void buildPasswordPopup(World& w) {
    ensureBanner(w);
    w.createObject("eventSystem").addComponent<EventSystem>();
    auto& tab = widgetAt<Image>(w, "settingTab", nullptr, 360);
    tab.size = {600, 400};

    GameObject& popupObject = w.createObject("PopupPassword");
    auto& popup = popupObject.addComponent<PopupPassword>();
    popup.settingTab = tab.gameObject().handle();
    for (auto [name, y, field] : {std::tuple{"oldPassword", 480.0f, &popup.oldPassword},
                                  std::tuple{"newPassword1", 410.0f, &popup.newPassword1},
                                  std::tuple{"newPassword2", 340.0f, &popup.newPassword2}}) {
        auto& f = widgetAt<InputField>(w, name, &popupObject, y);
        f.password = true;
        *field = handle(f);
    }
    Handle<PopupPassword> p = handle(popup);
    auto& change = widgetAt<Button>(w, "Change", &popupObject, 260);
    change.label = "Change";
    change.onClick.add([p] { p->Change(); });
    auto& back = widgetAt<Button>(w, "Back", &popupObject, 190);
    back.label = "Back";
    back.onClick.add([p] { p->Back(); });
    popupObject.setActive(false);

    // What the main menu's settings do when they open the popup.
    auto& open = widgetAt<Button>(w, "PasswordOn", &tab.gameObject(), 360);
    open.label = "Change password";
    open.onClick.add([p] {
        p->settingTab->setActive(false);
        p->Show();
    });
}

}  // namespace

void registerPasswordPopupScene() { SceneRegistry::add("PasswordPopupTest", buildPasswordPopup); }
