#include "levels/tutorial_input.h"

#include "kits/control_keys.h"
#include "levels/tutorial.h"
#include "platform/engine/world.h"
#include "platform/ui/input.h"

namespace {

struct StepKey {
    const char* key;
    const char* control;
    void (Tutorial::*step)();
};
constexpr StepKey kStepKeys[] = {
    {"space", "Jump", &Tutorial::PickUpCar}, {"q", "GunChange", &Tutorial::GunAimSet},
    {"f", "Fire", &Tutorial::ShootFire},     {"h", "HealthPack", &Tutorial::PlayerHealth},
    {"g", "Gernade", &Tutorial::Radar},
};

}  // namespace

// Only while that step is the one due: the axes stay held for many frames.
void TutorialInput::update() {
    if (!tutorial) return;
    const engine::Input& in = world().input();
    engine::GameObject* player = world().findWithTag("Player");
    auto allowed = [&](const char* control) {
        auto* keys = player ? player->getComponent<kits::ControlKeys>() : nullptr;
        return !keys || keys->allows(control);
    };
    if (tutorial->count == 0 && allowed("Movement") &&
        (in.getAxis("Horizontal") != 0 || in.getAxis("Vertical") != 0))
        tutorial->CharacterMove();
    if (tutorial->count == 1 && in.getAxis("Mouse X") != 0) tutorial->CharacterRotate();
    // The steps ignore a press that is not theirs yet.
    for (const StepKey& k : kStepKeys)
        if (in.getKeyDown(k.key) && allowed(k.control) && tutorial) ((*tutorial).*k.step)();
}
