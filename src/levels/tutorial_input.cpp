#include "levels/tutorial_input.h"

#include "levels/tutorial.h"
#include "platform/engine/world.h"
#include "platform/ui/input.h"

// Only while that step is the one due: the axes stay held for many frames.
void TutorialInput::update() {
    if (!tutorial) return;
    const engine::Input& in = world().input();
    if (tutorial->count == 0 && (in.getAxis("Horizontal") != 0 || in.getAxis("Vertical") != 0))
        tutorial->CharacterMove();
    if (tutorial->count == 1 && in.getAxis("Mouse X") != 0) tutorial->CharacterRotate();
}
