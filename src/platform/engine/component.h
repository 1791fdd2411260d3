#pragma once
// Components: the behaviour attached to scene objects, driven by the frame loop.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/handle.h"
#include "platform/time/routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;

// The optional value carried by a named message.
using MessageArg = std::variant<std::monostate, int, float, std::string>;

class Component : public std::enable_shared_from_this<Component> {
  public:
    Component() = default;
    // A copy (made when an object is copied) starts a fresh life: not attached, not started.
    Component(const Component& other)
        : std::enable_shared_from_this<Component>(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const;
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyed() const;
    std::uint64_t id() const { return id_; }

    // Steps, in the order the engine calls them in a component's life.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // A collider entered a trigger volume of this object, or this object entered one.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    // A named message (GameObject::sendMessage); return true when this component handles it.
    virtual bool onMessage(std::string_view /*name*/, const MessageArg& /*arg*/) { return false; }

    // Starts a routine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // A weak handle to this component as its own type.
    template <class T>
    Handle<T> handleAs() {
        return Handle<T>(std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this)));
    }

    // The name of the component's class, for the log.
    std::string typeName() const;

  private:
    friend class GameObject;
    friend class World;
    using Cloner = std::shared_ptr<Component> (*)(const Component&);

    GameObject* object_ = nullptr;
    Cloner cloner_ = nullptr;
    std::uint64_t id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableSent_ = false;
    bool destroyed_ = false;
};

// A handle to a component from a pointer or reference.
template <class T>
Handle<T> handle(T& component) {
    return component.template handleAs<T>();
}
template <class T>
Handle<T> handle(T* component) {
    return component ? component->template handleAs<T>() : Handle<T>();
}

}  // namespace engine
