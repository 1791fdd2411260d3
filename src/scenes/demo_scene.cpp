// "Demo": a button that opens a panel, a name field echoed into a greeting, a 2-second timer, a
// handle that follows drags, a key counter, a locked button and a hidden object.
#include <cstdio>
#include <string>

#include "platform/engine/world.h"
#include "platform/time/routine.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;

// update() and the button methods follow the handles without testing them, so buildDemo() sets
// them all while it builds the scene.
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
        // snprintf keeps at most 31 characters and the terminator, so a very large axis value is
        // cut short instead of overrunning `look`.
        std::snprintf(look, sizeof look, "Mouse X %.2f", world().input().getAxis("Mouse X"));
        axisText->text = look;
    }

  private:
    Routine timer() {
        // Only this routine waits here. Each press of the button starts a routine of its own, and
        // a later one finds timerDone already shown.
        co_await WaitForSeconds{2};
        timerDone->setActive(true);
    }
    int spaces_ = 0;
};

class DemoDrag : public Component, public DragHandler {
  public:
    void onDrag(const PointerEvent&) override {
        glm::vec2 p = world().input().pointerPosition();
        // World positions are screen pixels here, so the object's centre jumps to the pointer,
        // whatever point of it was grabbed.
        transform().setPosition({p.x, p.y, 0});
    }
};

void buildDemo(World& w, const std::shared_ptr<const UiLayout>& layout) {
    SceneWiring ui(w, "Demo", layout);
    w.createObject("EventSystem").addComponent<EventSystem>();
    auto& ctl = w.createObject("DemoController").addComponent<DemoController>();
    Handle<DemoController> c = handle(ctl);
    // The lookups below go by name and throw when nothing is found, so the layout's objects have
    // to exist first.
    ui.buildAll();

    ui.onClick("btn_ShowPanel", [c] { c->btn_ShowPanel(); });
    ui.onClick("btn_StartTimer", [c] { c->btn_StartTimer(); });
    ui.object("handle").addComponent<DemoDrag>();
    // ref() also records the handle, which lets finish() report one that is empty by then.
    ctl.panel = ui.ref<GameObject>("panel");
    ctl.timerDone = ui.ref<GameObject>("timerDone");
    ctl.nameField = ui.ref<InputField>("nameField");
    ctl.greeting = ui.ref<Text>("greeting");
    ctl.keyCount = ui.ref<Text>("keyCount");
    ctl.clockText = ui.ref<Text>("clockText");
    ctl.axisText = ui.ref<Text>("axisText");
    ui.finish();
}

}  // namespace

void registerDemoScene() {
    // The layout is fetched once, at registration, and each building of the scene shares it.
    SceneRegistry::add("Demo",
                       [layout = shippedLayout("Demo")](World& w) { buildDemo(w, layout); });
}
