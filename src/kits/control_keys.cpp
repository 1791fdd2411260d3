/*
 * Looks up controls by name and reads their visibility at each query, so no key state is stored.
 */
#include "kits/control_keys.h"

namespace kits {

// Binding the same name again replaces the earlier object.
void ControlKeys::bind(std::string control, engine::Handle<engine::GameObject> shownBy) {
    controls_[std::move(control)] = std::move(shownBy);
}

bool ControlKeys::allows(std::string_view control) const {
    auto it = controls_.find(std::string(control));
    if (it == controls_.end()) return true;
    // Bound but with no object behind the handle, the key is refused, unlike an unbound one.
    const engine::GameObject* shown = it->second.get();
    return shown && shown->activeInHierarchy();
}

void ControlKeys::hide(std::string_view control) {
    auto it = controls_.find(std::string(control));
    if (it != controls_.end() && it->second) it->second->setActive(false);
}

bool keyAllowed(const engine::Component& owner, std::string_view control) {
    // Without this component every key works.
    const auto* keys = owner.gameObject().getComponent<ControlKeys>();
    return !keys || keys->allows(control);
}

}  // namespace kits
