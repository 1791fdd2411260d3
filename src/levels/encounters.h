#pragma once
// The designer's encounters on a soldier: an ambush that holds until the player steps into its
// box, and a reinforcement that enters the level a while after the start.
#include <functional>

#include "levels/level_catalog.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

namespace kits {
class Enemy;
}

// On an ambusher: keeps its soldier still and silent (not looking, not listening, not walking)
// until the player is inside `box` or the soldier is hit; then the soldier wakes knowing where
// the player is, as an ambush sprung on its killing ground would.
class Ambush : public engine::Component {
  public:
    LevelBox box;
    engine::Handle<engine::GameObject> player;

    void update() override;
    bool sprung() const { return sprung_; }

  private:
    kits::Enemy* soldier() const;
    bool sprung_ = false;
};

// On a reinforcement's object, which stands for the soldier from the first frame (tagged and
// counted with the others) but has no body until it arrives: after `after` seconds of game
// time `arrive` gives it one, where it stands.
class Reinforcement : public engine::Component {
  public:
    float after = 30;
    std::function<void(engine::GameObject&)> arrive;
    // Raised once it has its body, for whatever counts its death.
    engine::Event<> arrived;

    void start() override;
    bool hasArrived() const { return arrived_; }

  private:
    engine::Routine arriveLater();
    bool arrived_ = false;
};
