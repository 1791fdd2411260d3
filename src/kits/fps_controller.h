#pragma once
// First-person movement: the "Horizontal" and "Vertical" axes walk, "Mouse X" turns the body and
// "Mouse Y" tilts the eye. Run raises the walking speed; Crouch lowers the eye and slows the walk
// (and steadies the aim, see PlayerWeapons::spread). Keys: space jumps, left shift runs while
// held, c crouches or stands up. Each works only while its control is shown (see ControlKeys);
// with the Movement control hidden the axes do not walk either. Needs a CharacterController on
// the same object. Walking into a level's ladder climbs it.
#include <glm/glm.hpp>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace engine {
class CharacterController;
class GameObject;
}  // namespace engine

namespace kits {

class FpsController : public engine::Component {
  public:
    float walkSpeed = 5;  // units a second at full axis
    float runFactor = 1.7f;
    float crouchFactor = 0.5f;
    float crouchDrop = 0.6f;  // how far the eye goes down
    float lookSpeed = 120;    // degrees a second at full axis
    float lookScale = 1;      // the player's own look speed against lookSpeed
    bool invertY = false;     // up and down swapped
    float jumpSpeed = 6;
    float climbSpeed = 2;  // up a ladder, units a second
    float maxPitch = 80;
    engine::Handle<engine::GameObject> eye;

    // The jump button (also the space key): leaves the ground when standing on it.
    void Jump();
    // The run button turns running on or off; the key runs while held.
    void Run();
    void Crouch();

    bool running() const { return runToggled_ || runHeld_; }
    bool crouching() const { return crouching_; }
    bool moving() const { return moving_; }
    // What a full axis walks now, in units a second.
    float currentSpeed() const;

    void start() override;
    void update() override;

  private:
    // How squarely `walk` goes into a ladder in front of the body (0 when there is none or it
    // walks another way).
    float ladderAhead(const engine::CharacterController& body, const glm::vec3& walk) const;
    float verticalSpeed_ = 0;
    float pitch_ = 0;
    float eyeHeight_ = 0;
    bool jumpRequested_ = false;
    bool runToggled_ = false;
    bool runHeld_ = false;
    bool crouching_ = false;
    bool moving_ = false;
};

}  // namespace kits
