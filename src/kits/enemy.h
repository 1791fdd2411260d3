#pragma once
// An enemy soldier: it walks towards its target, shoots at it when in range and dies once its
// hit points are gone. Needs a CharacterController on the same object. The two kits' enemies
// differ only in what their death does (see FirstKitEnemy, SecondKitEnemy).
#include "kits/damageable.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

namespace engine {
class GameObject;
}

namespace kits {

class Enemy : public engine::Component, public Damageable {
  public:
    float hitPoints = 100;
    float maxHitPoints = 100;
    float speed = 2.5f;
    float sightRange = 60;   // notices the target this close
    float range = 18;        // shoots from this close
    float stopDistance = 5;  // comes no closer than this
    float damage = 4;
    float fireInterval = 1.2f;
    float corpseTime = 3;                       // the body stays this long after death
    engine::Handle<engine::GameObject> target;  // the player; found by the tag "Player" if unset
    // Raised once, in the frame the enemy dies.
    engine::Event<> onDeath;

    bool dead() const { return dead_; }
    void applyDamage(float amount) override;

    void start() override;
    void update() override;

  protected:
    // The kit's own part of a death, after onDeath.
    virtual void died() {}

  private:
    void die();
    void shootAt(engine::GameObject& target);
    engine::Routine removeBody();
    bool dead_ = false;
    double nextShot_ = 0;
};

}  // namespace kits
