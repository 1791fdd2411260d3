#pragma once
// Opens and closes a mission's briefing panel.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"

class MissionUI : public engine::Component {
  public:
    engine::Handle<engine::GameObject> panelMission;

    void btnOpenBriefing();
    void btnCloseBriefing();
};
