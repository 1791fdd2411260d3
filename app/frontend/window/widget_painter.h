#pragma once
// Draws the scene's user interface: every shown widget at its screen rectangle, in scene order,
// with no knowledge of any particular scene.
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/art/font_set.h"
#include "frontend/window/input_bridge.h"
#include "frontend/window/screen_mapping.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace frontend {

// One thing the painter drew, so a test can read what a screen shows without reading pixels.
struct Painted {
    enum class Kind {
        Fill,            // an image without a picture: its colour
        Picture,         // a picture of the art catalogue
        MissingPicture,  // an image naming a picture the catalogue lacks: drawn as its colour only
        Text,            // words: a text, a label, a field, a picture's own caption
    };
    Kind kind;
    const engine::GameObject* object;
    std::string what;  // the words, or the picture's id
    // A fill in the widget's default white: a box nobody gave a look.
    bool untinted = false;
};
using PaintLog = std::vector<Painted>;

struct PaintContext {
    const ScreenMapping& mapping;
    const FontSet& fonts;
    const InputBridge& input;
    const engine::GameObject* hovered;  // under the pointer and taking input, or nullptr
    double time;                        // seconds, for the caret's blink and the spinner
    bool overView = false;              // drawn over the first-person view: see-through faces
    PaintLog* log = nullptr;            // when set, every widget drawn is listed here
    // Draws the 3D model an image stands for (engine::ModelView) in its place, when there is one
    // to draw: true when it did, and the picture is left out. Unset, every image is its picture.
    std::function<bool(const engine::Image&, const WindowBox&, ImDrawList&)> model = nullptr;
};

// What an input field shows: its text, masked for passwords, or the placeholder when empty.
struct FieldDisplay {
    std::string text;
    bool placeholder = false;
};
FieldDisplay displayedText(const engine::InputField& field);

class WidgetPainter {
  public:
    explicit WidgetPainter(const PaintContext& context) : ctx_(context) {}

    // Objects kept across scene loads (the banner) are drawn after the scene's own objects so
    // they stay on top.
    void paintWidgets(engine::World& world, ImDrawList& list) const;
    void paintActivityIndicator(const engine::PlatformState& platform, ImDrawList& list) const;

  private:
    void paintObject(const engine::GameObject& object, ImDrawList& list) const;
    void paintImage(const engine::Image& image, bool underButton, ImDrawList& list) const;
    void paintButton(const engine::Button& button, bool hasBackground, ImDrawList& list) const;
    void paintToggle(const engine::Toggle& toggle, ImDrawList& list) const;
    void paintField(const engine::InputField& field, ImDrawList& list) const;
    void paintText(const engine::Text& text, ImDrawList& list) const;
    void note(Painted::Kind kind, const engine::Component& from, std::string what,
              bool untinted = false) const;

    const PaintContext& ctx_;
};

}  // namespace frontend
