/*
 * Works out where widgets sit on the screen and turns presses, typing and Tab into state changes
 * and events. Buttons count the pointers that hold them, and that count decides when a stood-for
 * key goes down or up in the world's input. The text and toggle setters store a new value first
 * and then fire their event. The Tab order is gathered afresh from the world on each call.
 */
#include "platform/ui/widgets.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {

ScreenRect Widget::rect() const {
    glm::vec3 p = transform().position();
    glm::vec3 s = transform().lossyScale();
    float w = size.x * s.x, h = size.y * s.y;
    // Centred at (640, 360), a 160 by 48 widget at scale 1 has its corner at (560, 336).
    return {p.x - w / 2, p.y - h / 2, w, h};
}

ScreenRect Widget::shownRect(const ScreenFit& fit) const {
    if (fillsScreen) return fit.whole();
    ScreenRect r = rect();
    const glm::vec2 by = fit.shift(anchor);
    return {r.x + by.x, r.y + by.y, r.w, r.h};
}

void Button::press() {
    if (interactable) onClick.invoke();
}

void Button::pointerDown() {
    if (!interactable || !isActiveAndEnabled()) return;
    if (++holders_ == 1 && !holdsKey.empty()) world().input().holdKey(holdsKey, true);
}

void Button::pointerUp() {
    // An up can follow a down that was refused or already cleared by letGo; without this test the
    // count would reach -1 and the next down would miss 1.
    if (holders_ == 0) return;
    if (--holders_ == 0 && !holdsKey.empty()) world().input().holdKey(holdsKey, false);
}

// Hidden or gone while a finger holds it: the key must not stay down.
void Button::letGo() {
    if (holders_ > 0 && !holdsKey.empty() && World::exists())
        world().input().holdKey(holdsKey, false);
    holders_ = 0;
}

void InputField::setText(std::string value) {
    // Stopping on an equal value also ends the loop when a handler sets the same text again.
    if (value == text) return;
    text = std::move(value);
    onValueChanged.invoke(text);
}

bool InputField::editable() const { return isActiveAndEnabled() && !readOnly; }

Button* InputField::submitButton() const {
    const GameObject* parent = gameObject().parent();
    if (!parent) return nullptr;
    for (GameObject* o : parent->children()) {
        if (!o->activeInHierarchy()) continue;
        if (auto* b = o->getComponent<Button>(); b && b->enabled() && b->interactable) return b;
    }
    return nullptr;
}

std::vector<InputField*> tabOrder(World& world) {
    std::vector<InputField*> fields;
    for (GameObject* o : world.objects())
        if (auto* f = o->getComponent<InputField>(); f && f->editable()) fields.push_back(f);
    return fields;
}

InputField* nextInTabOrder(World& world, const InputField* from, bool backwards) {
    std::vector<InputField*> fields = tabOrder(world);
    if (fields.empty()) return nullptr;
    if (backwards) std::reverse(fields.begin(), fields.end());
    auto it = std::find(fields.begin(), fields.end(), from);
    // In A, B, C, going on from C gives A; backwards the list is C, B, A, so A gives C.
    if (it == fields.end() || ++it == fields.end()) return fields.front();
    return *it;
}

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    onValueChanged.invoke(isOn);
}

bool Animator::getBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
}

bool EventSystem::inputBlocked(World& world) {
    for (EventSystem* e : world.findObjectsOfType<EventSystem>())
        if (!e->enabled()) return true;
    return false;
}

}  // namespace engine
