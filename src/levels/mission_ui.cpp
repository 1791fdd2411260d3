/*
 * Both handlers switch panelMission directly, so it must be set before either runs.
 */
#include "levels/mission_ui.h"

void MissionUI::btnOpenBriefing() { panelMission->setActive(true); }

void MissionUI::btnCloseBriefing() { panelMission->setActive(false); }
