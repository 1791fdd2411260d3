/*
 * Reaches the object, and through it the world and transform, by the back pointer that
 * GameObject::attach sets; until then these accessors throw.
 */
#include "platform/engine/component.h"

#include <stdexcept>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {

GameObject& Component::gameObject() const {
    if (!object_) throw std::logic_error(typeName() + " is not on an object");
    return *object_;
}

Transform& Component::transform() const { return gameObject().transform(); }
World& Component::world() const { return gameObject().world(); }

bool Component::destroyed() const { return destroyed_ || (object_ && object_->destroyed()); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && !destroyed() && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // While the object is inactive in the hierarchy only the flag changes, and no enable or
    // disable notice goes out.
    if (awoken_ && !destroyed() && object_->activeInHierarchy())
        object_->world().sendEnable(*this, on);
}

void Component::startRoutine(Routine routine) { world().addRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() {
    // An unattached component has no world to ask, and world() would throw.
    if (object_) world().stopRoutines(*this);
}

std::string Component::typeName() const { return demangle(typeid(*this).name()); }

}  // namespace engine
