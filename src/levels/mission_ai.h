#pragma once
// A level's objective: set up on the level's first frame by its kind, met or failed through the
// level controller's LevelComplete() and GameOver().
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/physics/physics.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

enum class Mission : std::int32_t {
    Mission1 = 0,  // plain objective
    Mission2 = 1,  // 30-second countdown, no weapon, the car gets its "Action"
    Mission3 = 2,  // kill every soldier without moving
    Mission4 = 3,  // 120-second countdown
    Mission5 = 4,  // place the bomb and get clear
    Mission6 = 5,  // kill every soldier
};

// "Mission1" .. "Mission6", as the level file names them; nothing for any other text.
std::optional<Mission> missionFromName(std::string_view name);

class MissionAI : public engine::Component {
  public:
    // The player must be at least this far from the bomb when it goes off.
    static constexpr float kBombSafeDistance = 8;

    Mission mission = Mission::Mission1;
    int enemiesToKill = 0;
    engine::Handle<engine::GameObject> btnWeapon;
    engine::Handle<engine::Collider> carSpecialCollider;
    engine::Handle<engine::Text> txtTimer;
    int timer = 0;
    engine::Handle<engine::GameObject> moveJoystick;
    engine::Handle<engine::GameObject> timeBomb;
    engine::Handle<engine::GameObject> explosion;
    engine::Handle<engine::GameObject> explosionObjects;
    engine::Handle<engine::GameObject> pnBlood;
    bool once = false;

    void start() override;

    // One objective event (a soldier killed, the bomb planted, the tutorial finished).
    void MissionDone();
    // The countdown tick.
    void timeClock();

  private:
    void startCountdown(int seconds);
    void countSoldiers();
    engine::Routine countdown();
    engine::Routine carSpecialLater();
    engine::Routine bombSequence();
    void complete();
    void fail();
};
