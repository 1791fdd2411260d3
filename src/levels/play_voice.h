#pragma once
// A chain of up to seven voice lines: each waits its own delay after the one before, then shows
// its sound object, whose line plays as it appears.
#include <array>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/routine.h"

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
