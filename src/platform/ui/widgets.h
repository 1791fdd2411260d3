#pragma once
// User-interface widgets. A widget's object sits at the centre of its screen rectangle: its
// world position is in screen pixels (origin bottom-left) and its size is scaled by the object's
// scale, so moving or scaling the object moves or scales what the front end draws.
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace engine {

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, pixels
    bool contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    glm::vec2 center() const { return {x + w / 2, y + h / 2}; }
    // Whether the two share some area (touching edges do not count).
    bool overlaps(const ScreenRect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

// The reference screen the scenes are laid out for; the front end scales it to the window.
inline constexpr float kScreenWidth = 1280;
inline constexpr float kScreenHeight = 720;

// The edge a widget keeps to when the screen is wider or taller than the reference one: 0 the
// left (bottom) edge, 1 the right (top) edge, 0.5 the centre.
struct Anchor {
    float x = 0.5f, y = 0.5f;
    bool operator==(const Anchor&) const = default;
};

// The window's whole screen in reference pixels: the reference screen scaled uniformly until it
// fills the area the insets leave in one direction, so that area is 1280 or 720 across in one
// direction and at least that in the other.
// Layout positions stay on the reference screen; each widget's anchor places that screen within
// the area the insets leave (a notch, rounded corners).
struct ScreenFit {
    glm::vec2 size{kScreenWidth, kScreenHeight};
    float left = 0, right = 0, top = 0, bottom = 0;  // safe-area insets, reference pixels

    // What a point of the reference screen moves by on this screen for that anchor.
    glm::vec2 shift(Anchor anchor) const {
        const glm::vec2 spare{size.x - left - right - kScreenWidth,
                              size.y - top - bottom - kScreenHeight};
        return {left + anchor.x * spare.x, bottom + anchor.y * spare.y};
    }
    ScreenRect whole() const { return {0, 0, size.x, size.y}; }
};

class Widget : public Component {
  public:
    glm::vec2 size{160.0f, 48.0f};
    glm::vec4 color{1.0f};
    // Catches the pointer even without taking input itself, so what lies behind gets nothing.
    bool raycastTarget = false;
    Anchor anchor;
    // Covers the whole screen, whatever its shape (a shade, a backdrop).
    bool fillsScreen = false;
    // The rectangle on the reference screen, as the layout and saved positions give it.
    ScreenRect rect() const;
    // Where it shows on `fit`'s screen: moved by its anchor.
    ScreenRect shownRect(const ScreenFit& fit) const;
};

class Text : public Widget {
  public:
    std::string text;
    float fontSize = 24;
};

class Button : public Widget {
  public:
    bool interactable = true;
    std::string label;  // drawn on the button when it has no child text
    Event<> onClick;
    // A key the button stands for, so that on-screen and keyboard play agree: the key is held
    // while a pointer holds the button down. A click still follows a short press; a handler
    // that the held key already serves can tell by heldByPointer(), which is still true then.
    std::string holdsKey;
    // A press as the input step delivers it: ignored when not interactable.
    void press();
    // A pointer went down on the button / let go of it.
    void pointerDown();
    void pointerUp();
    bool heldByPointer() const { return holders_ > 0; }

    void onDisable() override { letGo(); }
    void onDestroy() override { letGo(); }

  private:
    void letGo();
    int holders_ = 0;
};

class InputField : public Widget {
  public:
    std::string text;
    std::string placeholder;
    bool readOnly = false;
    bool password = false;  // drawn masked
    Event<const std::string&> onValueChanged;
    void setText(std::string value);
    // Shown, switched on and not read-only: typing can go to it.
    bool editable() const;
    // The button Enter presses from this field: the first shown, interactable button among the
    // field's siblings in its form, as a web form's first submit button; nullptr when none.
    Button* submitButton() const;
};

// The fields Tab moves through: every editable field of the world, in scene order.
std::vector<InputField*> tabOrder(World& world);
// The field after `from` in the Tab order (before it with `backwards`), wrapping around; the
// first (last) field when `from` is not in the order; nullptr when there are no fields.
InputField* nextInTabOrder(World& world, const InputField* from, bool backwards);

class Toggle : public Widget {
  public:
    bool isOn = false;
    bool interactable = true;
    std::string label;
    Event<bool> onValueChanged;
    void setIsOn(bool on);
};

// Images are solid: a panel keeps presses from the buttons behind it.
class Image : public Widget {
  public:
    Image() { raycastTarget = true; }
    std::string picture;
};

// Boolean parameters that drive an object's animation; the component can be switched off.
class Animator : public Component {
  public:
    void setBool(const std::string& name, bool value) { params_[name] = value; }
    bool getBool(const std::string& name) const;
    const std::map<std::string, bool>& parameters() const { return params_; }

  private:
    std::map<std::string, bool> params_;
};

// The screen's event dispatcher: switched off, it blocks all touch input to the screen.
class EventSystem : public Component {
  public:
    // True when some live, switched-off dispatcher blocks input.
    static bool inputBlocked(World& world);
};

}  // namespace engine
