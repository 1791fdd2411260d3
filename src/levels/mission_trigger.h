#pragma once
// A place in a level the player must reach: entering its trigger volume is one objective event
// for the level's MissionAI. The special car waits for its "Action" before it counts.
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

class MissionAI;

class MissionTrigger : public engine::Component {
  public:
    engine::Handle<MissionAI> missionAI;
    bool armed = true;

    bool onMessage(std::string_view name, const engine::MessageArg& arg) override;
    void onTriggerEnter(engine::Collider& other) override;
};
