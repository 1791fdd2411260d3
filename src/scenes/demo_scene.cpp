// "Demo": a button that opens a panel, a name field echoed into a greeting, a 2-second timer, a
// handle that follows drags, a key counter, a locked button and a hidden object.
#include <cstdio>
#include <string>

#include "platform/input.h"
#include "platform/routine.h"
#include "platform/widgets.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace {

using namespace engine;

class DemoController : public Component {
  public:
    Handle<GameObject> panel;
    Handle<GameObject> timerDone;
    Handle<InputField> nameField;
    Handle<Text> greeting;
    Handle<Text> keyCount;
    Handle<Text> clockText;
    Handle<Text> axisText;

    void btn_ShowPanel() { panel->setActive(true); }
    void btn_StartTimer() { startRoutine(timer()); }

    void update() override {
        greeting->text = nameField->text.empty() ? "Hello!" : "Hello, " + nameField->text + "!";
        if (world().input().getKeyDown("space")) ++spaces_;
        keyCount->text = "space pressed " + std::to_string(spaces_) + " times";
        clockText->text = std::to_string(world().services().wallClock->unixSeconds());
        char look[32];
        std::snprintf(look, sizeof look, "Mouse X %.2f", world().input().getAxis("Mouse X"));
        axisText->text = look;
    }

  private:
    Routine timer() {
        co_await WaitForSeconds{2};
        timerDone->setActive(true);
    }
    int spaces_ = 0;
};

class DemoDrag : public Component, public DragHandler {
  public:
    void onDrag(const PointerEvent&) override {
        glm::vec2 p = world().input().pointerPosition();
        transform().setPosition({p.x, p.y, 0});
    }
};

template <class W>
W& widget(World& w, const char* name, glm::vec2 center, glm::vec2 size,
          GameObject* parent = nullptr) {
    GameObject& o = w.createObject(name, parent);
    o.transform().setPosition({center.x, center.y, 0});
    W& widget = o.addComponent<W>();
    widget.size = size;
    return widget;
}

void buildDemo(World& w) {
    w.createObject("EventSystem").addComponent<EventSystem>();
    auto& ctl = w.createObject("DemoController").addComponent<DemoController>();
    Handle<DemoController> c = handle(ctl);

    auto& title = widget<Text>(w, "title", {640, 680}, {600, 40});
    title.text = "Engine demo";
    auto& show = widget<Button>(w, "btn_ShowPanel", {200, 600}, {240, 60});
    show.label = "Show panel";
    show.onClick.add([c] { c->btn_ShowPanel(); });
    auto& timer = widget<Button>(w, "btn_StartTimer", {200, 520}, {240, 60});
    timer.label = "Start 2 s timer";
    timer.onClick.add([c] { c->btn_StartTimer(); });
    auto& locked = widget<Button>(w, "locked", {200, 440}, {240, 60});
    locked.label = "Locked";
    locked.interactable = false;

    auto& field = widget<InputField>(w, "nameField", {640, 600}, {320, 50});
    field.placeholder = "your name";
    auto& greeting = widget<Text>(w, "greeting", {640, 540}, {320, 40});
    auto& keys = widget<Text>(w, "keyCount", {640, 480}, {400, 40});
    auto& clock = widget<Text>(w, "clockText", {640, 40}, {400, 40});
    auto& axis = widget<Text>(w, "axisText", {640, 100}, {400, 40});

    auto& panel = widget<Image>(w, "panel", {1000, 400}, {400, 300});
    panel.color = {0.2f, 0.4f, 0.8f, 1};
    panel.picture = "panel";
    widget<Text>(w, "panelText", {1000, 400}, {360, 40}, &panel.gameObject()).text = "Panel open";
    panel.gameObject().setActive(false);

    auto& done = widget<Text>(w, "timerDone", {640, 400}, {300, 40});
    done.text = "Timer finished";
    done.gameObject().setActive(false);

    auto& handleBox = widget<Image>(w, "handle", {640, 200}, {80, 80});
    handleBox.color = {0.9f, 0.6f, 0.1f, 1};
    handleBox.gameObject().addComponent<DemoDrag>();

    w.createObject("secret").setActive(false);

    ctl.panel = panel.gameObject().handle();
    ctl.timerDone = done.gameObject().handle();
    ctl.nameField = handle(field);
    ctl.greeting = handle(greeting);
    ctl.keyCount = handle(keys);
    ctl.clockText = handle(clock);
    ctl.axisText = handle(axis);
}

}  // namespace

void registerDemoScene() { SceneRegistry::add("Demo", buildDemo); }
