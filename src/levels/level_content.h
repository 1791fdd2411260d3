#pragma once
// The content of one level: floor, cover, raised ground (platforms, ramps, stairs, ladders and
// drops), deadly ground, enemies with their patrol routes and the enemy counter. It is built the
// first time the level is shown, so the levels that are not played cost nothing. Soldier N is
// "EnemyN"; its route, when it has one, is "EnemyNPatrol" with the points "Point1", "Point2", ...
// in walking order, all children of the level's object. A reinforcement's "EnemyN" is there (and
// counted) from the start; its body comes when it arrives.
#include <memory>
#include <vector>

#include "levels/level_catalog.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class LevelContent : public engine::Component {
  public:
    std::shared_ptr<const LevelPlan> plan;
    engine::Handle<engine::GameObject> player;
    engine::Handle<engine::Text> finalEnemyShowText;
    // The second kit's bounty: its balance text and its reward objects.
    engine::Handle<engine::Text> coinText;
    std::vector<engine::Handle<engine::GameObject>> rewardObjects;

    void awake() override;

  private:
    void build();
    void addEnemy(const LevelEnemy& e, int number);
    // The soldier's body, kit and part in its squad, on its object.
    void arm(engine::GameObject& o, const LevelEnemy& e, int number);
};
