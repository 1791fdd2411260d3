#pragma once
// The keyboard's pause: Escape closes the panel on top of the level (see
// GameManager::closeTopPanel), so it pauses a level in play and resumes it from the pause panel.
// A level in play also pauses when the game's window loses the keyboard, so a player who switches
// away does not come back to a lost fight.
#include <string>

#include "platform/engine/component.h"

class PauseKey : public engine::Component {
  public:
    std::string key = "escape";

    void update() override;

  private:
    bool hadFocus_ = true;
};
