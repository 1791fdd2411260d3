/*
 * Runs the hints as a strict sequence: each handler passes its number to step, which accepts it
 * only if it follows count, hides that hint and starts followUp to show the next one or finish the
 * mission.
 */
#include "levels/tutorial.h"

#include <string>

#include "levels/mission_ai.h"
#include "levels/preferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

void Tutorial::start() {
    count = 0;
    showEntry(0);
}

void Tutorial::showEntry(int index) {
    if (index < static_cast<int>(tutorials.size()))
        if (auto* hint = tutorials[index].get()) hint->setActive(true);
}

void Tutorial::step(int k) {
    // Steps count on level 1 alone and in order: with count at 2, step(3) passes and step(5) is
    // ignored.
    if (Preferences::Instance().Level() != 1 || count != k - 1) return;
    if (k - 1 < static_cast<int>(tutorials.size()))
        if (auto* hint = tutorials[k - 1].get()) hint->setActive(false);
    count = k;
    startRoutine(followUp());
}

engine::Routine Tutorial::followUp() {
    co_await engine::WaitForSeconds{1};
    if (count == kSteps) {
        if (auto* mission = world().findObjectOfType<MissionAI>())
            mission->MissionDone();
        else
            engine::Log::error("Tutorial: no MissionAI in the scene");
    } else {
        // count already serves as the next hint's index from 0: after step 1 it is 1.
        showEntry(count);
    }
}

void Tutorial::CharacterMove() {
    engine::Log::info("First Click" + std::to_string(Preferences::Instance().Level()));
    step(1);
}
void Tutorial::CharacterRotate() { step(2); }
void Tutorial::PickUpCar() { step(3); }
void Tutorial::GunAimSet() { step(4); }
void Tutorial::ShootFire() { step(5); }
void Tutorial::PlayerHealth() { step(6); }
void Tutorial::MissionHelp() { step(7); }
void Tutorial::MissionKey() { step(8); }
void Tutorial::Radar() { step(9); }
