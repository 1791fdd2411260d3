#pragma once
// A chain of up to seven voice lines: each waits its own delay after the one before, then shows
// its sound object, whose line plays as it appears.
#include <array>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

class PlayVoice : public engine::Component {
  public:
    engine::Handle<engine::GameObject> Sound1, Sound2, Sound3, Sound4, Sound5, Sound6, Sound7;
    float waitForSound1 = 0, waitForSound2 = 0, waitForSound3 = 0, waitForSound4 = 0,
          waitForSound5 = 0, waitForSound6 = 0, waitForSound7 = 0;

    void start() override;

  private:
    struct Step {
        float PlayVoice::*wait;
        engine::Handle<engine::GameObject> PlayVoice::*sound;
    };
    static const std::array<Step, 7> kSteps;

    engine::Routine voiceChain();
};
