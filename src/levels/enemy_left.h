#pragma once
// Counts the enemies still to kill and shows the count; two seconds after it reaches zero the
// level is complete.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

class EnemyLeft : public engine::Component {
  public:
    static engine::Handle<EnemyLeft> instance;

    int enterTotalEnimes = 0;
    int myenemiesleft = 0;
    engine::Handle<engine::Text> finalEnemyShowText;

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;

  private:
    engine::Routine completeLater();
    bool timerPending_ = false;
};
