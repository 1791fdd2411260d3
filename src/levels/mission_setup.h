#pragma once
// Puts a level's objective into its content: the MissionAI of the level's mission kind, the
// places and props that kind needs, and the soldiers' deaths counted as objective events.
#include <memory>

#include "levels/level_catalog.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class MissionAI;

class MissionSetup : public engine::Component {
  public:
    std::shared_ptr<const LevelPlan> plan;
    engine::Handle<engine::GameObject> btnWeapon, moveJoystick, pnBlood, carriedBomb;
    engine::Handle<engine::Text> txtTimer;
    // The level's briefing, its title and its goal are written here.
    engine::Handle<engine::Text> briefingText, titleText, goalText;

    // Where the level's car or bomb place is (the level file's target; the spawn point for a
    // kind that has none).
    static glm::vec3 targetPosition(const LevelPlan& plan);

    void awake() override;
    void start() override;

  private:
    engine::GameObject& target(const char* name, bool armed);
    void buildBomb();
    engine::Handle<MissionAI> ai_;
};
