#pragma once
// Four keyboard keys that set the game speed: stop, very slow, slow and normal. Keys are the
// engine's key names, so '7' is "7" (key code 55).
#include <string>

#include "platform/engine/component.h"

class KeyPressPaused : public engine::Component {
  public:
    std::string motionSlow0 = "7";   // time scale 0
    std::string motionSlow1 = "8";   // 0.05
    std::string motionMedium = "9";  // 0.3
    std::string motionFast = "0";    // 1

    void update() override;
};
