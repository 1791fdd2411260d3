#include "platform/ui/input.h"

namespace engine {

bool Input::getKeyDown(std::string_view key) const { return down_.contains(std::string(key)); }
bool Input::getKey(std::string_view key) const { return held_.contains(std::string(key)); }

float Input::getAxis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::pressKey(std::string key) { pending_.insert(std::move(key)); }

void Input::holdKey(std::string key, bool down) {
    if (down) {
        // A key only tapped down (to come up at the next frame) goes down again.
        if (!held_.contains(key) || releaseAfterFrame_.contains(key)) pending_.insert(key);
        ++holding_[std::move(key)];
        return;
    }
    auto it = holding_.find(key);
    if (it != holding_.end() && --it->second > 0) return;
    if (it != holding_.end()) holding_.erase(it);
    held_.erase(key);
}

void Input::setAxis(std::string name, float value) { axes_[std::move(name)] = value; }

void Input::beginFrame() {
    // A tap (pressKey) is held for exactly one frame.
    for (const auto& k : releaseAfterFrame_) held_.erase(k);
    releaseAfterFrame_.clear();
    down_.clear();
    for (const auto& k : pending_) {
        down_.insert(k);
        if (!held_.contains(k) && !holding_.contains(k)) releaseAfterFrame_.insert(k);
        held_.insert(k);
    }
    pending_.clear();
}

}  // namespace engine
