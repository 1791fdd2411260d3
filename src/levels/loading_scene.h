#pragma once
// The only component of the loading scene: it loads the gameplay scene at once, with the
// activity indicator running and the game running at normal speed.
#include "platform/engine/component.h"

class LoadingScene : public engine::Component {
  public:
    void start() override;
};
