/*
 * Startup has two steps: awake stores this object in the shared instance, where the last to awake
 * wins, and start launches the one-time hiding.
 */
#pragma once
// Hides a text object 0.8 seconds after it starts.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

class textoffscript : public engine::Component {
  public:
    static engine::Handle<textoffscript> instance;

    engine::Handle<engine::GameObject> txt;

    void awake() override;
    void start() override;

  private:
    engine::Routine hideLater();
};
