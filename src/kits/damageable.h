#pragma once
// Anything that shots and blasts can hurt.
namespace engine {
class GameObject;
}

namespace kits {

class Damageable {
  public:
    virtual ~Damageable() = default;
    virtual void applyDamage(float amount) = 0;
};

// The damageable component on `object` or on its nearest parent that has one, or nullptr.
Damageable* findDamageable(engine::GameObject& object);

}  // namespace kits
