#pragma once
// The scene side of the movable controls: where the play screen puts each control before the
// player moves it, the editor's draggable copies, and the loaders on the live controls.
#include <array>
#include <glm/glm.hpp>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace controls {

struct ControlHome {
    const char* name;     // the control's field name, and the name of its objects
    const char* caption;  // what the copy shows
    glm::vec2 at;         // centre on the 1280 x 720 screen
    glm::vec2 size;
};

// In the order of the controls' numbers.
extern const std::array<ControlHome, 11> kHomes;

// Throws std::out_of_range for a name that is not one of the eleven controls.
const ControlHome& home(std::string_view name);

// Fills an editor panel: a backdrop that keeps presses from the screen behind it, then one
// draggable copy per control at its home, named after the control and carrying its editor.
void buildEditor(engine::World& w, engine::GameObject& panel);

// Puts its loader on each of the eleven live controls below `screen`, found by name. Throws
// std::logic_error naming the first control that is missing.
void addLoaders(engine::GameObject& screen);

}  // namespace controls
