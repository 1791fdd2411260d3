#include "scenes/login_scene.h"

#include "core/tips.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "server/splash_scene.h"

namespace {

using namespace engine;

template <class W>
Handle<W> place(World& w, const char* name, GameObject* parent, glm::vec2 center, glm::vec2 size) {
    GameObject& o = w.createObject(name, parent);
    o.transform().setPosition({center.x, center.y, 0});
    W& widget = o.addComponent<W>();
    widget.size = size;
    return handle(widget);
}

Handle<InputField> field(World& w, const char* name, GameObject* panel, float y,
                         const char* placeholder, bool password) {
    auto f = place<InputField>(w, name, panel, {640, y}, {420, 52});
    f->placeholder = placeholder;
    f->password = password;
    return f;
}

Handle<Button> button(World& w, const char* name, GameObject* panel, float x, float y,
                      const char* label) {
    auto b = place<Button>(w, name, panel, {x, y}, {200, 60});
    b->label = label;
    return b;
}

void buildLogin(World& w) {
    ensureBanner(w);
    auto& s = w.createObject("SplashScene").addComponent<SplashScene>();
    s.eventSystem = handle(w.createObject("eventSystem").addComponent<EventSystem>());

    auto login = place<Image>(w, "loginPanel", nullptr, {640, 360}, {560, 360});
    GameObject* lp = &login->gameObject();
    s.loginPanel = lp->handle();
    s.accountInput = field(w, "accountInput", lp, 450, "account", false);
    s.passwordInput = field(w, "passwordInput", lp, 380, "password", true);
    s.loginBtn = button(w, "loginBtn", lp, 530, 290, "Login");
    s.showRegisterBtn = button(w, "showRegisterBtn", lp, 750, 290, "Register");

    auto reg = place<Image>(w, "registerPanel", nullptr, {640, 360}, {560, 420});
    GameObject* rp = &reg->gameObject();
    s.registerPanel = rp->handle();
    s.registerAccountInput = field(w, "registerAccountInput", rp, 480, "account", false);
    s.registerPassword1 = field(w, "registerPassword1", rp, 410, "password", true);
    s.registerPassword2 = field(w, "registerPassword2", rp, 340, "password again", true);
    s.registerBtn = button(w, "registerBtn", rp, 530, 250, "Register");
    s.returnBtn = button(w, "returnBtn", rp, 750, 250, "Return");
    rp->setActive(false);
}

}  // namespace

void ensureBanner(World& w) {
    if (Tips::Ins) return;
    GameObject& root = w.createObject("Tips");
    Tips& tips = root.addComponent<Tips>();
    // Below the menu's counters and between its button columns; a banner never takes presses
    // meant for what lies under it.
    auto bg = place<Image>(w, "bg", &root, {640, 590}, {700, 64});
    bg->color = {0.1f, 0.1f, 0.1f, 0.85f};
    bg->raycastTarget = false;
    tips.bg = bg;
    tips.msgTxt = place<Text>(w, "msgTxt", &bg->gameObject(), {640, 590}, {660, 48});
    bg->gameObject().setActive(false);
}

void registerLoginScene() { SceneRegistry::add("Login", buildLogin); }
