#include "controls/control_drag.h"

#include "platform/engine/world.h"

void ControlDrag::start() { SetKey(); }

void ControlDrag::update() { SetKey(); }

void ControlDrag::onDrag(const engine::PointerEvent& /*event*/) {
    // Resolved first, so a copy without its control fails before anything is saved.
    engine::GameObject& target = *control();
    const glm::vec2 pointer = world().input().pointerPosition();
    transform().setPosition({pointer.x, pointer.y, 0.0f});
    controls::saveCurrent(number_, target, ButtonPosition);
}

void ControlDrag::SetKey() { controls::applySaved(number_, control(), ButtonPosition, false); }
