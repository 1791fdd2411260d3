#pragma once
// The two animated challenge panels of the missions panel: panel 1 opens by itself each time the
// missions panel appears, and a tab button per panel toggles it.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

class MissionLevelsInOutAnimations : public engine::Component {
  public:
    static engine::Handle<MissionLevelsInOutAnimations> instance;

    engine::Handle<engine::GameObject> Challenge, Challenge1;
    engine::Handle<engine::GameObject> ChallengePanel, ChallengePanel1;
    engine::Handle<engine::GameObject> PlayeButton;
    engine::Handle<engine::GameObject> MissionPanel;

    engine::Handle<engine::Animator> anim, anim1;
    bool isOpen = false;
    bool isOpen1 = false;
    // 1: the next press of that tab closes its panel; 0: it opens it.
    // 1: the next press of that panel's tab closes it; 0: it opens it. Panel 1 opens by itself
    // and panel 2 starts closed, so the first press of panel 2's tab opens it.
    int newvalue = 1;
    int newvalue1 = 0;
    bool MissionPan = false;
    int num = 0;

    void start() override;
    void update() override;

    void ChallengePan();
    void ChallengePan1();
    void ClosePanel1();
    void ClosePanel2();

  private:
    engine::Routine hideLater(engine::Handle<engine::GameObject> content,
                              bool MissionLevelsInOutAnimations::*open);
};
