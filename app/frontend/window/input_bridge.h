#pragma once
// Turns the window's mouse, touch and keyboard events into the engine's input: clicks and drags
// of scene objects, key presses, typing into the focused input field, the movement axes and the
// "Mouse X" look axis.
#include <SDL.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "frontend/window/screen_mapping.h"
#include "platform/engine/handle.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace frontend {

// The engine's name for a key: SDL's name in lower case ("a", "7", "space", "escape",
// "return", "left", "left shift"); empty for keys without a name.
std::string keyName(SDL_Keycode key);

class InputBridge {
  public:
    explicit InputBridge(engine::World& world) : world_(world) {}

    // Takes one window event; `mapping` places the reference screen in the window.
    void handle(const SDL_Event& event, const ScreenMapping& mapping);
    // After the frame's events, before the world's frame: drag movements and axes.
    void finishEvents(const ScreenMapping& mapping);

    // The field that typing goes to, or nullptr.
    engine::InputField* focusedField() const { return focus_.get(); }
    // The focused field's whole text as a phone's on-screen keyboard left it (it edits a text
    // of its own, not key by key); nothing without a focused field.
    void replaceText(const std::string& text);
    // The field a press at that point of the window would give the keyboard to, or nullptr.
    engine::InputField* fieldAt(glm::vec2 window, const ScreenMapping& mapping) const;
    // Objects a pointer is pressing right now (drawn pressed).
    bool isPressed(const engine::GameObject& object) const;
    // Clicks sent since the last call (each one is heard).
    int takeClicks() { return std::exchange(clicks_, 0); }
    // Whether the mouse was pressed over nothing that takes input since the last call.
    bool takeMousePressOnNothing() { return std::exchange(mousePressedOnNothing_, false); }

  private:
    struct Gesture {
        engine::Handle<engine::GameObject> target;
        bool dragsTarget = false;  // the target takes drags
        bool dragging = false;     // moved past the threshold: BeginDrag was sent
        bool moved = false;        // a drag movement waits for finishEvents
        bool swiped = false;       // moved past the threshold as the look axis: no click
        glm::vec2 start{0.0f};     // window pixels
        glm::vec2 last{0.0f};
    };

    void press(Gesture& g, glm::vec2 window, const ScreenMapping& mapping);
    void move(Gesture& g, glm::vec2 window, glm::vec2 delta, const ScreenMapping& mapping);
    void release(Gesture& g, glm::vec2 window, const ScreenMapping& mapping);
    void queue(engine::QueuedPointerEvent::Kind kind, const Gesture& g, glm::vec2 window,
               const ScreenMapping& mapping);
    void keyDown(const SDL_KeyboardEvent& key);
    void keyUp(const SDL_KeyboardEvent& key);
    void editKey(const SDL_KeyboardEvent& key);
    void type(const std::string& text);
    void setFocus(engine::InputField* field);
    // Every pointer lets go of what it holds (the window lost the pointer's owner).
    void letGoOfPointers(const ScreenMapping& mapping);
    void releaseAllKeys();
    void updateAxis(const char* name, float value, float& lastSent);

    engine::World& world_;
    std::optional<Gesture> mouse_;
    std::map<SDL_FingerID, Gesture> fingers_;
    engine::Handle<engine::InputField> focus_;
    std::set<std::string> held_;
    int clicks_ = 0;
    bool mousePressedOnNothing_ = false;
    bool firingByMouse_ = false;  // the mouse's button holds the Fire key (pointer locked)
    float swipeX_ = 0;            // look movement of this frame, reference pixels
    // The axis values last given to the world: an axis is only written when its value changes,
    // so an on-screen stick that sets the same axis is not overridden every frame.
    float sentHorizontal_ = 0, sentVertical_ = 0, sentMouseX_ = 0;
};

}  // namespace frontend
