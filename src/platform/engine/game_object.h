#pragma once
// Scene objects: a name, a tag, a place in the hierarchy, a transform and components.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/transform.h"

namespace engine {

class World;

class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    GameObject(World& world, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }

    // "Show" and "hide": the object's own flag. activeInHierarchy: it and all its parents.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Keeps the local transform, so the object moves with its new parent.
    void setParent(GameObject* parent);
    // A descendant by name, or by a path of names ("panel/okButton").
    GameObject* findChild(std::string_view path) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // This object's, else the first found below it (active or not).
    template <class T>
    T* getComponentInChildren() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Runs the handler of that name on each component that has one; an inactive object gets
    // nothing. Returns whether any component handled it.
    bool sendMessage(std::string_view message, const MessageArg& arg = {});

    bool destroyed() const { return destroyed_; }
    bool survivesSceneLoad() const { return keep_; }

    Handle<GameObject> handle() { return Handle<GameObject>(weak_from_this()); }

  private:
    friend class World;
    friend class Component;
    void attach(const std::shared_ptr<Component>& c, Component::Cloner cloner);
    void activationChanged(bool wasActive);

    World* world_;
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
    bool active_ = true;
    bool destroyed_ = false;
    bool keep_ = false;
};

template <class T>
std::shared_ptr<Component> cloneComponent(const Component& original) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return std::make_shared<T>(static_cast<const T&>(original));
    } else {
        throw std::logic_error(original.typeName() + " cannot be copied");
    }
}

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    attach(c, &cloneComponent<T>);
    return *c;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (GameObject* child : children_)
        if (T* t = child->getComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace engine
