#pragma once
// Hides a text picture a fixed time after its object is shown.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

class textscript : public engine::Component {
  public:
    engine::Handle<engine::GameObject> txtimage;
    float timew8 = 0;
    engine::Handle<engine::GameObject> parent;

    void update() override;
    void onDisable() override;

  private:
    engine::Routine hideAfterWait();
    bool timerRunning_ = false;
};
