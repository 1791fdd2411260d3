/*
 * Keeps the scene tree, with raw links between parents and children and shared ownership of
 * components. Both setActive and setParent compare activeInHierarchy before and after, so the
 * world hears only of real changes. New components pass through attach, which registers them and
 * wakes them at once on an active object.
 */
#include "platform/engine/game_object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/engine/world.h"

namespace engine {

std::string demangle(const char* mangled) {
    int status = 0;
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && out) ? out : mangled;
    // The demangler allocates its result with malloc, so it is freed here after the copy; freeing
    // null does nothing.
    std::free(out);
    return name;
}

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), transform_(*this) {}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (on == active_ || destroyed_) return;
    // Showing a child under a hidden parent gives false both times, so only its own flag changes.
    bool was = activeInHierarchy();
    active_ = on;
    bool now = activeInHierarchy();
    if (was != now) world_->objectActivationChanged(*this, now);
}

void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) return;
    // A cycle would make the walks up the parents endless, so the new parent's ancestors are
    // checked before any link changes.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("cannot parent \"" + name + "\" under itself");
    bool was = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    bool now = activeInHierarchy();
    if (was != now) world_->objectActivationChanged(*this, now);
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        // Direct children first, then deeper, so "panel/ok" also finds a grandchild named ok.
        for (GameObject* c : at->children_)
            if (!c->destroyed_ && c->name == part) {
                next = c;
                break;
            }
        // Only the last name is searched for deeper: in "a/b", a must be a direct child, while b
        // may lie anywhere below it.
        if (!next && slash == std::string_view::npos) {
            for (GameObject* c : at->children_)
                if (!c->destroyed_)
                    if (GameObject* deep = c->findChild(part)) {
                        next = deep;
                        break;
                    }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // An empty path gives null, not this object.
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

void GameObject::attach(const std::shared_ptr<Component>& c, Component::Cloner cloner) {
    if (destroyed_) throw std::logic_error("cannot add a component to destroyed \"" + name + "\"");
    c->object_ = this;
    c->cloner_ = cloner;
    components_.push_back(c);
    world_->registerComponent(*c);
    if (activeInHierarchy()) world_->wake(*c);
}

bool GameObject::sendMessage(std::string_view message, const MessageArg& arg) {
    if (destroyed_ || !activeInHierarchy()) return false;
    bool handled = false;
    // The copy keeps the loop valid and the components alive if a handler adds more; those miss
    // this message.
    auto snapshot = components_;
    for (auto& c : snapshot) {
        if (c->destroyed_) continue;
        // The call stands before the ||, so later components still get the message after one has
        // handled it.
        guarded(*c, "message", [&] { handled = c->onMessage(message, arg) || handled; });
    }
    return handled;
}

}  // namespace engine
