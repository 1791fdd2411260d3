#pragma once
// Weak references between scene objects and components: after the target is destroyed a handle
// reads as empty, and using an empty handle raises a clear error instead of touching freed memory.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

class EmptyHandleError : public std::runtime_error {
  public:
    explicit EmptyHandleError(const std::string& what) : std::runtime_error(what) {}
};

std::string demangle(const char* mangled);

template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> target) : target_(std::move(target)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : target_(other.weak()) {}

    // The target, or nullptr when it is gone or has been destroyed.
    T* get() const {
        T* p = target_.lock().get();
        return (p && !p->destroyed()) ? p : nullptr;
    }
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    void reset() { target_.reset(); }

    const std::weak_ptr<T>& weak() const { return target_; }
    bool operator==(const Handle& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

  private:
    T& checked() const {
        T* p = get();
        if (!p)
            throw EmptyHandleError("empty handle to " + demangle(typeid(T).name()) +
                                   ": the object is missing or was destroyed");
        return *p;
    }
    std::weak_ptr<T> target_;
};

}  // namespace engine
