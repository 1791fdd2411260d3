#pragma once
// A thrown grenade: it flies under gravity and bursts after its fuse. The blast reaches
// everything within its radius that no wall shields, and hurts less the farther it is: full
// damage at the burst, nothing at the edge.
#include "platform/engine/component.h"
#include "platform/engine/world_marker.h"
#include "platform/time/routine.h"

namespace kits {

class Grenade : public engine::Component, public engine::WorldMarker {
  public:
    // The view's blast ring runs out to this radius; the two agree.
    static constexpr float kRadius = 6.0f;
    static constexpr float kFuse = 2.0f;

    float fuse = kFuse;
    float radius = kRadius;
    float damage = 150.0f;

    void start() override;
    void explode();
    // What the blast does to something `distance` from the burst (measured to its nearest
    // surface).
    float damageAt(float distance) const;
    engine::MarkerInfo marker() const override;

  private:
    engine::Routine burnFuse();
};

}  // namespace kits
