#pragma once
// Level one's tutorial: nine hints in order, each hidden when the player does what it explains;
// a second later the next one shows, and after the last the mission is done.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"

class Tutorial : public engine::Component {
  public:
    static constexpr int kSteps = 9;

    std::vector<engine::Handle<engine::GameObject>> tutorials;
    int count = 0;

    void start() override;

    void CharacterMove();
    void CharacterRotate();
    void PickUpCar();
    void GunAimSet();
    void ShootFire();
    void PlayerHealth();
    void MissionHelp();
    void MissionKey();
    void Radar();

  private:
    // Step k (from 1) is done; ignored unless it is the step due.
    void step(int k);
    void showEntry(int index);
    engine::Routine followUp();
};
