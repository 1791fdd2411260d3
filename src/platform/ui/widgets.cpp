#include "platform/ui/widgets.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {

ScreenRect Widget::rect() const {
    glm::vec3 p = transform().position();
    glm::vec3 s = transform().lossyScale();
    float w = size.x * s.x, h = size.y * s.y;
    return {p.x - w / 2, p.y - h / 2, w, h};
}

void Button::press() {
    if (interactable) onClick.invoke();
}

void InputField::setText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    onValueChanged.invoke(text);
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
