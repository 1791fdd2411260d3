#pragma once
// A list of listeners, as buttons and toggles carry them.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;
    void add(Listener l) { listeners_.push_back(std::move(l)); }
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }
    // Listeners added while it runs wait for the next time.
    void invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& l : snapshot) l(args...);
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
