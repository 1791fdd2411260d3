/*
 * Reports a "Player" collider entering the volume to MissionDone while armed; an "Action" message
 * arms it, and other messages are left unhandled.
 */
#include "levels/mission_trigger.h"

#include "levels/mission_ai.h"
#include "platform/physics/physics.h"

bool MissionTrigger::onMessage(std::string_view name, const engine::MessageArg&) {
    if (name != "Action") return false;
    armed = true;
    return true;
}

void MissionTrigger::onTriggerEnter(engine::Collider& other) {
    if (armed && other.tag() == "Player" && missionAI) missionAI->MissionDone();
}
