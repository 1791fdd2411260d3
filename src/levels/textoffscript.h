#pragma once
// Hides a text object 0.8 seconds after it starts.
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/routine.h"

class textoffscript : public engine::Component {
  public:
    static engine::Handle<textoffscript> instance;

    engine::Handle<engine::GameObject> txt;

    void awake() override;
    void start() override;

  private:
    engine::Routine hideLater();
};
