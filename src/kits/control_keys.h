#pragma once
// Which on-screen control each key stands for. A key works only while its control is shown, so
// a mission that hides a control takes its key away too. A control that was never bound (a
// player without a screen) leaves its key free.
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"

namespace kits {

class ControlKeys : public engine::Component {
  public:
    void bind(std::string control, engine::Handle<engine::GameObject> shownBy);
    bool allows(std::string_view control) const;
    // Hides a bound control, and so takes its key away; an unbound one changes nothing.
    void hide(std::string_view control);

  private:
    std::unordered_map<std::string, engine::Handle<engine::GameObject>> controls_;
};

// Whether `owner`'s object lets the key of `control` work.
bool keyAllowed(const engine::Component& owner, std::string_view control);

}  // namespace kits
