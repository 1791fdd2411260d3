#include "controls/control_drag.h"

#include <algorithm>
#include <vector>

#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace {

bool overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

float keptInside(float at, float extent, float screen) {
    const float half = extent / 2;
    return half * 2 >= screen ? screen / 2 : std::clamp(at, half, screen - half);
}

// Where the pointer puts a copy: at the pointer, but never so far that part of the control
// leaves the screen, where a finger could no longer reach it to fire or bring it back; and never
// under one of the editor's own buttons (Save), which lie on top and would hide it from the finger.
glm::vec2 placeFor(const engine::GameObject& copy, glm::vec2 pointer) {
    const auto* widget = copy.getComponent<engine::Widget>();
    if (!widget) return pointer;
    const glm::vec2 size{widget->rect().w, widget->rect().h};
    auto onScreen = [&](glm::vec2 at) {
        return glm::vec2{keptInside(at.x, size.x, engine::kScreenWidth),
                         keptInside(at.y, size.y, engine::kScreenHeight)};
    };
    auto rectAt = [&](glm::vec2 at) {
        return engine::ScreenRect{at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
    };
    std::vector<engine::ScreenRect> buttons;
    if (const engine::GameObject* panel = copy.parent())
        for (const engine::GameObject* o : panel->children())
            if (const auto* b = o->getComponent<engine::Button>(); b && o->activeInHierarchy())
                buttons.push_back(b->rect());
    auto free = [&](glm::vec2 at) {
        return std::none_of(buttons.begin(), buttons.end(),
                            [&](const engine::ScreenRect& b) { return overlap(rectAt(at), b); });
    };
    const glm::vec2 at = onScreen(pointer);
    if (free(at)) return at;
    // Moved off the button the shortest way that stays on the screen and clear of the others.
    glm::vec2 best = at;
    float bestDistance = -1;
    for (const engine::ScreenRect& b : buttons) {
        if (!overlap(rectAt(at), b)) continue;
        const glm::vec2 sides[] = {{b.x - size.x / 2, at.y},
                                   {b.x + b.w + size.x / 2, at.y},
                                   {at.x, b.y - size.y / 2},
                                   {at.x, b.y + b.h + size.y / 2}};
        for (glm::vec2 side : sides) {
            const glm::vec2 candidate = onScreen(side);
            const float distance = glm::length(candidate - at);
            if (free(candidate) && (bestDistance < 0 || distance < bestDistance)) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

}  // namespace

void ControlDrag::start() { SetKey(); }

void ControlDrag::update() { SetKey(); }

void ControlDrag::onDrag(const engine::PointerEvent& /*event*/) {
    // Resolved first, so a copy without its control fails before anything is saved.
    engine::GameObject& target = *control();
    const glm::vec2 at = placeFor(gameObject(), world().input().pointerPosition());
    transform().setPosition({at.x, at.y, 0.0f});
    controls::saveCurrent(number_, target, ButtonPosition);
}

void ControlDrag::SetKey() { controls::applySaved(number_, control(), ButtonPosition, false); }
