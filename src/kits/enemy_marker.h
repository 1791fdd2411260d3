#pragma once
// The map marker of an enemy: a child object of the enemy, removed or hidden with it.
#include "platform/engine/component.h"
#include "platform/engine/world_marker.h"

namespace kits {

class EnemyMarker : public engine::Component, public engine::WorldMarker {
  public:
    engine::MarkerInfo marker() const override;
};

}  // namespace kits
