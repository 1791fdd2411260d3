#include "controls/control_drag.h"

#include <algorithm>
#include <vector>

#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace {

float keptInside(float at, float extent, float screen) {
    const float half = extent / 2;
    return half * 2 >= screen ? screen / 2 : std::clamp(at, half, screen - half);
}

// The pointer's place for a copy, kept so far on the screen that the copy lies wholly on it.
glm::vec2 keptOnScreen(const engine::GameObject& copy, glm::vec2 pointer) {
    const auto* widget = copy.getComponent<engine::Widget>();
    if (!widget) return pointer;
    return {keptInside(pointer.x, widget->rect().w, engine::kScreenWidth),
            keptInside(pointer.y, widget->rect().h, engine::kScreenHeight)};
}

// Where the pointer puts a copy: at the pointer, but never so far that part of the control
// leaves the screen, where a finger could no longer reach it to fire or bring it back; and never
// under one of the editor's own buttons (Save), which lie on top and would hide it from the
// finger, nor on a fixed button of the play screen or another control, where the two would cover
// each other in play.
glm::vec2 placeFor(const engine::GameObject& copy, glm::vec2 pointer,
                   const std::vector<engine::ScreenRect>& keepOff) {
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
    std::vector<engine::ScreenRect> buttons = keepOff;
    // The panel's own buttons, and the other copies: two controls on one spot would cover
    // each other in play.
    if (const engine::GameObject* panel = copy.parent())
        for (const engine::GameObject* o : panel->children()) {
            if (o == &copy || !o->activeInHierarchy()) continue;
            if (const auto* b = o->getComponent<engine::Button>())
                buttons.push_back(b->rect());
            else if (o->getComponent<ControlDrag>())
                buttons.push_back(o->getComponent<engine::Widget>()->rect());
        }
    auto free = [&](glm::vec2 at) {
        return std::none_of(buttons.begin(), buttons.end(),
                            [&](const engine::ScreenRect& b) { return rectAt(at).overlaps(b); });
    };
    const glm::vec2 at = onScreen(pointer);
    if (free(at)) return at;
    // Moved off the buttons the shortest way that stays on the screen: the nearest free place
    // where the copy's edges meet the pointer's line or a button's edge, across and up.
    std::vector<float> xs{at.x}, ys{at.y};
    for (const engine::ScreenRect& b : buttons) {
        xs.insert(xs.end(), {b.x - size.x / 2, b.x + b.w + size.x / 2});
        ys.insert(ys.end(), {b.y - size.y / 2, b.y + b.h + size.y / 2});
    }
    glm::vec2 best = at;
    float bestDistance = -1;
    for (float x : xs)
        for (float y : ys) {
            const glm::vec2 candidate = onScreen({x, y});
            const float distance = glm::length(candidate - at);
            if ((bestDistance < 0 || distance < bestDistance) && free(candidate)) {
                best = candidate;
                bestDistance = distance;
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
    const glm::vec2 pointer = world().input().pointerPosition();
    const glm::vec2 at = placeFor(gameObject(), pointer, keepOff);
    transform().setPosition({at.x, at.y, 0.0f});
    controls::saveCurrent(number_, target, ButtonPosition);
    // Held off the place under the finger (on the screen's edge it is merely kept whole): the
    // jump away from the finger is explained while it lasts.
    hint(glm::length(at - keptOnScreen(gameObject(), pointer)) > 0.5f ? kTakenHint : nullptr);
}

void ControlDrag::onEndDrag(const engine::PointerEvent& /*event*/) { hint(nullptr); }

void ControlDrag::hint(const char* text) {
    const engine::GameObject* panel = gameObject().parent();
    engine::Text* shown = nullptr;
    if (panel)
        for (engine::GameObject* o : panel->children())
            if (o->name == "customizationHint") shown = o->getComponent<engine::Text>();
    if (!shown) return;
    if (laidOutHint_.empty() && shown->text != kTakenHint) laidOutHint_ = shown->text;
    shown->text = text ? text : laidOutHint_;
}

void ControlDrag::SetKey() { controls::applySaved(number_, control(), ButtonPosition, false); }
