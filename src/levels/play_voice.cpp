/*
 * Walks a table of delay and sound members in one routine begun by start, so the delays add up:
 * waits of 2 and 3 show the first two sounds at 2 and 5 seconds.
 */
#include "levels/play_voice.h"

const std::array<PlayVoice::Step, 7> PlayVoice::kSteps = {{
    {&PlayVoice::waitForSound1, &PlayVoice::Sound1},
    {&PlayVoice::waitForSound2, &PlayVoice::Sound2},
    {&PlayVoice::waitForSound3, &PlayVoice::Sound3},
    {&PlayVoice::waitForSound4, &PlayVoice::Sound4},
    {&PlayVoice::waitForSound5, &PlayVoice::Sound5},
    {&PlayVoice::waitForSound6, &PlayVoice::Sound6},
    {&PlayVoice::waitForSound7, &PlayVoice::Sound7},
}};

void PlayVoice::start() { startRoutine(voiceChain()); }

engine::Routine PlayVoice::voiceChain() {
    for (const Step& step : kSteps) {
        // This wait runs even for an entry without a sound, so its delay still counts.
        co_await engine::WaitForSeconds{this->*step.wait};
        // A level may use fewer than seven lines.
        if (auto* sound = (this->*step.sound).get()) sound->setActive(true);
    }
}
