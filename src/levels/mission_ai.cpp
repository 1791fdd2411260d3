/*
 * Runs a level's objective from set-up to verdict. On the first frame the mission kind decides
 * what is taken from the player, whether a countdown starts and whether soldiers are counted.
 * After that the outcome comes by two paths: MissionDone(), called from outside for an objective
 * event, and the routines started here, which wait between their steps. Both end in complete() or
 * fail(), which pass the verdict to the scene's GameManager.
 */
#include "levels/mission_ai.h"

#include <array>
#include <glm/glm.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "kits/player_weapons.h"
#include "levels/game_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace {

void show(const engine::Handle<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// A mission played without a gun: no fire button, and no gun in hand or on the screen.
void takeGunsAway(engine::World& world, const engine::Handle<engine::GameObject>& fireButton) {
    show(fireButton, false);
    for (kits::PlayerWeapons* weapons : world.findObjectsOfType<kits::PlayerWeapons>())
        weapons->disarm();
}

constexpr std::array<std::pair<std::string_view, Mission>, 6> kMissionNames = {{
    {"Mission1", Mission::Mission1},
    {"Mission2", Mission::Mission2},
    {"Mission3", Mission::Mission3},
    {"Mission4", Mission::Mission4},
    {"Mission5", Mission::Mission5},
    {"Mission6", Mission::Mission6},
}};

// Every object below `root`, and `root` itself.
void giveBodies(engine::GameObject& root) {
    auto* body = root.getComponent<engine::Rigidbody>();
    // A body already there is kept and only has its drag set, so no object gets a second one.
    if (!body) body = &root.addComponent<engine::Rigidbody>();
    body->drag = 1;
    for (engine::GameObject* child : root.children()) giveBodies(*child);
}

}  // namespace

// The match is exact and case-sensitive: "Mission5" gives Mission::Mission5, "mission5" gives
// nothing.
std::optional<Mission> missionFromName(std::string_view name) {
    for (const auto& [text, kind] : kMissionNames)
        if (text == name) return kind;
    return std::nullopt;
}

void MissionAI::start() {
    switch (mission) {
        case Mission::Mission1:
            break;
        case Mission::Mission2:
            takeGunsAway(world(), btnWeapon);
            startCountdown(30);
            startRoutine(carSpecialLater());
            break;
        case Mission::Mission3:
            countSoldiers();
            show(moveJoystick, false);
            break;
        case Mission::Mission4:
            startCountdown(120);
            break;
        case Mission::Mission5:
            takeGunsAway(world(), btnWeapon);
            break;
        case Mission::Mission6:
            countSoldiers();
            break;
    }
}

// Counts once, at the start, so the soldiers must carry their tag by then. With 3 of them, the
// third MissionDone() brings the count to 0 and completes the level.
void MissionAI::countSoldiers() {
    enemiesToKill = static_cast<int>(world().findAllWithTag("Soldier").size());
}

void MissionAI::startCountdown(int seconds) {
    if (txtTimer)
        if (engine::GameObject* display = txtTimer->gameObject().parent()) display->setActive(true);
    timer = seconds;
    startRoutine(countdown());
}

engine::Routine MissionAI::countdown() {
    // The first tick comes after 2 seconds and the others 1 second apart, so a start value of 30
    // first shows 29 and reaches 0 after about 31 seconds.
    co_await engine::WaitForSeconds{2};
    for (;;) {
        timeClock();
        co_await engine::WaitForSeconds{1};
    }
}

void MissionAI::timeClock() {
    timer -= 1;
    if (txtTimer) txtTimer->text = std::to_string(timer);
    if (timer <= 0) fail();
}

engine::Routine MissionAI::carSpecialLater() {
    co_await engine::WaitForSeconds{0.5};
    engine::Log::info("car special assigning");
    // Needs carSpecialCollider, which MissionSetup sets in awake() for this kind; the car's
    // trigger starts disarmed and waits for this message.
    carSpecialCollider->gameObject().sendMessage("Action");
}

void MissionAI::MissionDone() {
    switch (mission) {
        case Mission::Mission1:
        case Mission::Mission4:
            complete();
            break;
        case Mission::Mission2:
            complete();
            engine::Log::info("Mission DOne");
            break;
        case Mission::Mission3:
        case Mission::Mission6:
            enemiesToKill -= 1;
            if (enemiesToKill <= 0) {
                complete();
                engine::Log::info("Mission DOne");
            }
            break;
        case Mission::Mission5:
            // Without this flag, entering the bomb place again would plant another bomb and start
            // a second verdict.
            if (once) return;
            once = true;
            startRoutine(bombSequence());
            break;
    }
}

engine::Routine MissionAI::bombSequence() {
    engine::World& w = world();
    // The bomb the player carries gives way to the one placed.
    if (engine::GameObject* carried = w.find("_Time_Bomb")) carried->setActive(false);
    engine::GameObject* place = w.find("_bombPlacingPosition");
    if (!place) throw std::runtime_error("MissionAI: no _bombPlacingPosition in the scene");
    // Copied before the first wait, so the bomb, the explosion and the distance check all use the
    // same spot even if the place moves or goes away.
    glm::vec3 at = place->transform().position();
    glm::quat facing = place->transform().rotation();
    engine::GameObject& bomb = w.instantiate(*timeBomb, at, facing);
    bomb.transform().localScale = glm::vec3(1.0f);
    engine::Handle<engine::GameObject> placed = bomb.handle();

    co_await engine::WaitForSeconds{15};
    if (placed) w.destroy(*placed);
    if (explosion) w.instantiate(*explosion, at, facing);
    // Bodies come only now: MissionSetup builds the crates with colliders alone, so they stay put
    // until the blast.
    if (explosionObjects) giveBodies(*explosionObjects);

    co_await engine::WaitForSeconds{4};
    engine::GameObject* player = w.findWithTag("Player");
    // Measured about 19 seconds after planting, 4 after the blast: at 7.9 from the bomb the player
    // loses, at exactly 8 the mission is won.
    if (player && glm::distance(player->transform().position(), at) < kBombSafeDistance) {
        show(pnBlood, true);
        fail();
    } else {
        complete();
    }
}

void MissionAI::complete() {
    if (auto* gm = world().findObjectOfType<GameManager>())
        gm->LevelComplete();
    else
        engine::Log::error("MissionAI: no GameManager in the scene");
}

void MissionAI::fail() {
    if (auto* gm = world().findObjectOfType<GameManager>())
        gm->GameOver();
    else
        engine::Log::error("MissionAI: no GameManager in the scene");
}
