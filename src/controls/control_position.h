#pragma once
// The two steps every movable control shares: placing a control at its saved position, and saving
// the position of a control that was just dragged. Positions are screen pixels as the pointer
// reports them, kept unscaled; a stored place is applied as it is (the editor keeps a drag on the
// screen, not the loader).
#include <array>

#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"

namespace controls {

using Position = std::array<float, 3>;

// When the control's flag is exactly "true", reads its three saved floats (0 where absent) into a
// fresh `position` and moves `control` there; otherwise leaves it where the scene put it.
// `logFlag` writes the flag's value to the diagnostic log before the move.
void applySaved(int number, const engine::Handle<engine::GameObject>& control, Position& position,
                bool logFlag);

// Marks the control as moved and saves the current world position of `control`.
void saveCurrent(int number, engine::GameObject& control, Position& position);

}  // namespace controls
