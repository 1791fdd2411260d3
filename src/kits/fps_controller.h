#pragma once
// First-person movement: the "Horizontal" and "Vertical" axes walk, "Mouse X" turns the body and
// "Mouse Y" tilts the eye. Needs a CharacterController on the same object.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace engine {
class GameObject;
}

namespace kits {

class FpsController : public engine::Component {
  public:
    float walkSpeed = 5;    // units a second at full axis
    float lookSpeed = 120;  // degrees a second at full axis
    float jumpSpeed = 6;
    float maxPitch = 80;
    engine::Handle<engine::GameObject> eye;

    // The jump button (also the space key): leaves the ground when standing on it.
    void Jump();
    void update() override;

  private:
    float verticalSpeed_ = 0;
    float pitch_ = 0;
    bool jumpRequested_ = false;
};

}  // namespace kits
