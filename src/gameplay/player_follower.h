#pragma once
// Walks a character towards a target until it has reached it once; from then on it stands.
#include <glm/glm.hpp>

#include "gameplay/animation_player.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/physics/physics.h"

class PlayerFollower : public engine::Component {
  public:
    // Taken from this object when the component starts.
    engine::Handle<engine::CharacterController> controller;
    // World units per second; the y part carries the fall.
    glm::vec3 moveDirection{0.0f};
    float maxForwardSpeed = 0;
    float gravity = 0;  // world units per second squared
    AnimationClip Idle;
    AnimationClip Walk;
    engine::Handle<engine::GameObject> targetPlayer;
    int followRange = 0;  // the character starts walking within this distance
    bool isNear = false;  // reached the target once; never cleared

    void start() override;
    void fixedUpdate() override;

  private:
    void walk(const glm::vec3& target, float dt);
    void play(const AnimationClip& clip, WrapMode mode);

    engine::Handle<AnimationPlayer> animation;
};
