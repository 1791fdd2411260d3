#pragma once
// The player's hit points and health packs. The packs are kept by the game: it says how many
// there are and whether one may be used now.
#include <functional>

#include "kits/damageable.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/world_marker.h"
#include "platform/ui/widgets.h"

namespace kits {

class PlayerHealth : public engine::Component, public Damageable, public engine::WorldMarker {
  public:
    float hitPoints = 100;
    float maxHitPoints = 100;
    std::function<int()> healthPackCount;
    // Asked with the hit points and the full value when the button is pressed; true means a pack
    // was used and health becomes full.
    std::function<bool(float hitPoints, float full)> spendHealthPack;
    engine::Handle<engine::Text> healthPackText;  // the pack count, refreshed every frame
    engine::Handle<engine::Text> hitPointsText;
    // Raised in every frame in which the hit points are at most 1.
    engine::Event<> onHealthLow;

    void applyDamage(float amount) override;
    // The health-pack button (also the h key).
    void HealthPack();

    void update() override;
    engine::MarkerInfo marker() const override;
};

}  // namespace kits
