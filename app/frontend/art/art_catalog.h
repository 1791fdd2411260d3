#pragma once
// The game's pictures, drawn in code in one flat style: a dark outline, two tones per part and a
// shared palette. An image widget names its picture by id ("gun.ak47", "badge.locked"); the
// painter asks the catalogue to draw it into the widget's box.
#include <imgui.h>

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/art/font_set.h"
#include "frontend/window/screen_mapping.h"

namespace frontend::art {

// What a picture lies on: nothing (a cut-out such as a weapon or a badge), or the widget's own
// colour as a rounded pane (the on-screen controls, panels dressed with a frame).
enum class Backing { None, Pane };

struct DrawArgs {
    ImDrawList& list;
    const FontSet& fonts;
    WindowBox box;
    glm::vec4 tint;  // the widget's colour; its alpha fades the whole picture
    double time;     // seconds, for pictures that move
};

struct Entry {
    std::string_view id;
    Backing backing;
    // Words the picture writes as part of itself (a logo, a control's caption); empty for none.
    std::string_view caption;
    void (*draw)(const DrawArgs&);
};

// The picture of that id, or nullptr when the catalogue has none.
const Entry* find(std::string_view id);
// Every picture, for the tests and the contact sheet.
const std::vector<Entry>& all();

}  // namespace frontend::art
