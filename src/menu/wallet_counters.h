#pragma once
// A row of the three wallet counters (coins, grenades, health packs) for a panel that covers the
// menu's own row, as the armory does: refreshed from SaveStore every frame like the menu's.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class WalletCounters : public engine::Component {
  public:
    engine::Handle<engine::Text> Coins, Grenades, Health;

    void update() override;
};
