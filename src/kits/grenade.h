#pragma once
// A thrown grenade: it flies under gravity and bursts after its fuse, hurting everything within
// its radius.
#include "platform/engine/component.h"
#include "platform/engine/world_marker.h"
#include "platform/time/routine.h"

namespace kits {

class Grenade : public engine::Component, public engine::WorldMarker {
  public:
    float fuse = 2.0f;
    float radius = 6.0f;
    float damage = 150.0f;

    void start() override;
    void explode();
    engine::MarkerInfo marker() const override;

  private:
    engine::Routine burnFuse();
};

}  // namespace kits
