#pragma once
// The scene side of the movable controls: where the play screen puts each control before the
// player moves it, the editor's draggable copies, and the loaders on the live controls.
#include <array>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"

namespace controls {

struct ControlHome {
    std::string name;     // the control's field name, and the name of its objects
    std::string caption;  // what the copy shows: the live control's label or picture
    glm::vec2 at{0.0f};   // centre on the 1280 x 720 screen
    glm::vec2 size{0.0f};
    engine::Anchor anchor;  // the screen edge it keeps to, as the live control
};

// In the order of the controls' numbers.
using ControlHomes = std::array<ControlHome, 11>;

// The object below which the play screen's layout holds the live controls.
inline constexpr std::string_view kPlayScreen = "pnGamePlay";

// The homes are where the play screen's layout (assets/ui/GamePlay.json) puts the live controls:
// the layout is the one place they are written. Throws engine::SceneWiringError naming the
// layout and the control when one is missing or has no place.
ControlHomes homesIn(const engine::UiLayout& playScreen);

// A button of the play screen that is not one of the movable controls (pause, settings ...): the
// editor keeps the copies off it, so no control ends up under it or over it in play.
struct FixedButton {
    std::string name;
    std::string caption;
    engine::ScreenRect rect;
    engine::Anchor anchor;
};

// The buttons directly below kPlayScreen in `playScreen`, other than the eleven controls, that
// have a place.
std::vector<FixedButton> fixedButtonsIn(const engine::UiLayout& playScreen);

// Throws std::out_of_range for a name that is not one of the eleven controls.
const ControlHome& home(const ControlHomes& homes, std::string_view name);

// Fills an editor panel: a backdrop that keeps presses from the screen behind it, a faint mark
// ("fixed<name>") where each of the play screen's fixed buttons lies, then one draggable copy per
// control at its home in `playScreen`, named after the control and carrying its editor, which
// keeps it off the fixed buttons.
void buildEditor(engine::World& w, engine::GameObject& panel, const engine::UiLayout& playScreen);

// Puts its loader on each of the eleven live controls below the object at `screen`, found by
// name. A missing control is a wiring error of the scene (engine::SceneWiringError).
void addLoaders(engine::SceneWiring& ui, std::string_view screen);

}  // namespace controls
