#pragma once
// Opens and closes a mission's briefing panel.
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"

class MissionUI : public engine::Component {
  public:
    engine::Handle<engine::GameObject> panelMission;

    void btnOpenBriefing();
    void btnCloseBriefing();
};
