#include "controls/control_drag.h"

#include <algorithm>

#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace {

// Where the pointer puts a copy: at the pointer, but never so far that part of the control
// leaves the screen, where a finger could no longer reach it to fire or bring it back.
glm::vec2 keptOnScreen(const engine::GameObject& copy, glm::vec2 pointer) {
    const auto* widget = copy.getComponent<engine::Widget>();
    if (!widget) return pointer;
    const engine::ScreenRect r = widget->rect();
    auto axis = [](float at, float extent, float screen) {
        const float half = extent / 2;
        return half * 2 >= screen ? screen / 2 : std::clamp(at, half, screen - half);
    };
    return {axis(pointer.x, r.w, engine::kScreenWidth),
            axis(pointer.y, r.h, engine::kScreenHeight)};
}

}  // namespace

void ControlDrag::start() { SetKey(); }

void ControlDrag::update() { SetKey(); }

void ControlDrag::onDrag(const engine::PointerEvent& /*event*/) {
    // Resolved first, so a copy without its control fails before anything is saved.
    engine::GameObject& target = *control();
    const glm::vec2 at = keptOnScreen(gameObject(), world().input().pointerPosition());
    transform().setPosition({at.x, at.y, 0.0f});
    controls::saveCurrent(number_, target, ButtonPosition);
}

void ControlDrag::SetKey() { controls::applySaved(number_, control(), ButtonPosition, false); }
