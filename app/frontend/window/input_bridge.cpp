/*
 * Turns SDL events into pointer events, held keys and axis values on the engine's world. handle()
 * takes one event at a time; a press opens a gesture, one for the mouse and one per finger, and
 * its target stays fixed until release. Movement is only gathered there, so finishEvents() must
 * follow the frame's events to send pending drags and to write the axes from the held keys and the
 * swipe total. While a field has the focus, key presses edit its text instead of being held.
 * Losing the window's focus ends open gestures and held keys together.
 */
#include "frontend/window/input_bridge.h"

#include <algorithm>
#include <cctype>

#include "frontend/window/utf8.h"
#include "platform/engine/game_object.h"
#include "platform/ui/rendering.h"

namespace frontend {

namespace {

using Kind = engine::QueuedPointerEvent::Kind;

// A press that moves less than this (window pixels) is a click, not a drag.
constexpr float kDragThreshold = 6;
// "Mouse X" units per reference pixel of horizontal look movement.
constexpr float kLookPerPixel = 0.1f;
// The key that fires, which the mouse's button holds while the pointer is locked.
constexpr const char* kFireKey = "f";

bool takesDrags(const engine::GameObject& o) {
    // Components marked destroyed are passed over, so an object whose drag handler has just gone
    // no longer begins drags.
    for (const auto& c : o.components())
        if (!c->destroyed() && dynamic_cast<engine::DragHandler*>(c.get())) return true;
    return false;
}

// A model on a turntable is turned by hand: a swipe over it is the look axis, as over nothing.
bool turnsByHand(const engine::GameObject* o) {
    const auto* view = o ? o->getComponent<engine::ModelView>() : nullptr;
    return view && view->enabled() && !view->destroyed() && view->turntable;
}

engine::InputField* editableField(engine::GameObject* o) {
    // Null is accepted so that a hit test's result can be passed straight in.
    if (!o) return nullptr;
    auto* field = o->getComponent<engine::InputField>();
    return field && field->editable() ? field : nullptr;
}

bool isMouseFromTouch(Uint32 which) { return which == SDL_TOUCH_MOUSEID; }

}  // namespace

std::string keyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of a non-ASCII key name are where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

void InputBridge::handle(const SDL_Event& e, const ScreenMapping& mapping) {
    glm::vec2 size = mapping.windowSize();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch also arrives as fingers; the mouse copies SDL makes of it are dropped.
            if (e.button.button != SDL_BUTTON_LEFT || isMouseFromTouch(e.button.which)) break;
            // With the pointer locked there is nothing to point at: the button fires, as F does.
            if (world_.platform().cursorLocked) {
                // Remembered so that the matching button-up lets go of the key even if the pointer
                // was unlocked in between.
                firingByMouse_ = true;
                world_.input().holdKey(kFireKey, true);
                break;
            }
            mouse_ = Gesture{};
            press(*mouse_, {e.button.x, e.button.y}, mapping);
            if (!mouse_->target) mousePressedOnNothing_ = true;
            break;
        case SDL_MOUSEMOTION:
            if (isMouseFromTouch(e.motion.which)) break;
            if (mouse_) {
                move(*mouse_, {e.motion.x, e.motion.y}, {e.motion.xrel, e.motion.yrel}, mapping);
            } else {
                world_.input().setPointer(mapping.toScreen({e.motion.x, e.motion.y}));
                // With the cursor locked the mouse looks around without a button held.
                if (world_.platform().cursorLocked)
                    swipeX_ += static_cast<float>(e.motion.xrel) / mapping.scale();
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || isMouseFromTouch(e.button.which)) break;
            if (std::exchange(firingByMouse_, false)) {
                // F may still be down on the keyboard; the key then stays held until its own
                // key-up.
                if (!held_.contains(kFireKey)) world_.input().holdKey(kFireKey, false);
                break;
            }
            if (!mouse_) break;
            release(*mouse_, {e.button.x, e.button.y}, mapping);
            mouse_.reset();
            break;
        case SDL_FINGERDOWN: {
            // A finger id still in the map starts afresh. SDL gives finger positions as fractions
            // of the window, hence the multiplication by its size: 0.5 across a window 800 wide is
            // 400.
            Gesture& g = fingers_[e.tfinger.fingerId] = Gesture{};
            press(g, glm::vec2(e.tfinger.x, e.tfinger.y) * size, mapping);
            break;
        }
        case SDL_FINGERMOTION:
            if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end())
                move(it->second, glm::vec2(e.tfinger.x, e.tfinger.y) * size,
                     glm::vec2(e.tfinger.dx, e.tfinger.dy) * size, mapping);
            break;
        case SDL_FINGERUP:
            if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
                release(it->second, glm::vec2(e.tfinger.x, e.tfinger.y) * size, mapping);
                fingers_.erase(it);
            }
            break;
        case SDL_KEYDOWN:
            // While a field is being edited the keyboard belongs to it.
            if (focus_)
                editKey(e.key);
            else
                keyDown(e.key);
            break;
        case SDL_KEYUP:
            keyUp(e.key);
            break;
        case SDL_TEXTINPUT:
            if (focus_) type(e.text.text);
            break;
        case SDL_WINDOWEVENT:
            // Keys and fingers released while another window has the keyboard would otherwise
            // stay down.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // This empties held_, so the next finishEvents() finds no movement key and brings
                // the movement axes back to 0.
                releaseAllKeys();
                letGoOfPointers(mapping);
                world_.platform().hasFocus = false;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                world_.platform().hasFocus = true;
            }
            break;
        default:
            break;
    }
}

void InputBridge::finishEvents(const ScreenMapping& mapping) {
    auto flush = [&](Gesture& g) {
        // However many motion events a frame brought, one Drag goes out, at the latest position; a
        // gesture that did not move sends nothing.
        if (!g.moved) return;
        g.moved = false;
        queue(Kind::Drag, g, g.last, mapping);
    };
    if (mouse_) flush(*mouse_);
    for (auto& [id, g] : fingers_) flush(g);

    // A field that was hidden or disabled while being edited gives the keyboard back here.
    if (focus_ && !focus_->isActiveAndEnabled()) setFocus(nullptr);

    auto held = [&](const char* a, const char* b) {
        return held_.contains(a) || held_.contains(b);
    };
    // Opposite keys cancel: D and A together give 1 - 1 = 0. D together with Right still gives 1,
    // not 2.
    updateAxis("Horizontal", float(held("d", "right")) - float(held("a", "left")), sentHorizontal_);
    updateAxis("Vertical", float(held("w", "up")) - float(held("s", "down")), sentVertical_);
    // Thirty window pixels of motion at scale 2 are 15 reference pixels and give 1.5. A frame
    // without motion gives 0, which is written once as well, so the turn stops instead of carrying
    // on.
    updateAxis("Mouse X", swipeX_ * kLookPerPixel, sentMouseX_);
    swipeX_ = 0;
}

bool InputBridge::isPressed(const engine::GameObject& object) const {
    // A gesture that has become a drag no longer counts as pressing, although it keeps its target
    // until release.
    auto pressing = [&](const Gesture& g) { return !g.dragging && g.target.get() == &object; };
    if (mouse_ && pressing(*mouse_)) return true;
    return std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& entry) { return pressing(entry.second); });
}

void InputBridge::press(Gesture& g, glm::vec2 window, const ScreenMapping& mapping) {
    glm::vec2 screen = mapping.toScreen(window);
    world_.input().setPointer(screen);
    engine::GameObject* target = world_.hitTest(screen);
    // The target is chosen once, at the press, and kept as a handle because the object may be
    // destroyed while the button or finger is still down.
    g.target = target ? target->handle() : engine::Handle<engine::GameObject>();
    g.dragsTarget = target && takesDrags(*target);
    g.start = g.last = window;
    if (target) queue(Kind::Down, g, window, mapping);
    // Pressing anywhere else ends editing, as on any desktop form.
    setFocus(fieldAt(window, mapping));
}

engine::InputField* InputBridge::fieldAt(glm::vec2 window, const ScreenMapping& mapping) const {
    // With the screen's input switched off no field takes the keyboard.
    if (engine::EventSystem::inputBlocked(world_)) return nullptr;
    return editableField(world_.hitTest(mapping.toScreen(window)));
}

void InputBridge::move(Gesture& g, glm::vec2 window, glm::vec2 delta,
                       const ScreenMapping& mapping) {
    g.last = window;
    world_.input().setPointer(mapping.toScreen(window));
    if (g.dragsTarget) {
        // The distance is measured from the press, not from the last event: from (100, 100), a
        // move to (104, 103) is 5 pixels and stays a click, one to (106, 108) is 10 and begins a
        // drag. BeginDrag carries the press position, and moving back afterwards does not undo the
        // drag.
        if (!g.dragging && glm::length(window - g.start) > kDragThreshold) {
            g.dragging = true;
            queue(Kind::BeginDrag, g, g.start, mapping);
        }
        g.moved = g.dragging;
    } else if (!g.target.get() || turnsByHand(g.target.get())) {
        // A swipe over nothing that takes input is the player looking around.
        swipeX_ += delta.x / mapping.scale();
        // This matters for a turntable model: it is a target, so a swipe that ended over it would
        // otherwise click it.
        if (glm::length(window - g.start) > kDragThreshold) g.swiped = true;
    }
}

void InputBridge::release(Gesture& g, glm::vec2 window, const ScreenMapping& mapping) {
    glm::vec2 screen = mapping.toScreen(window);
    world_.input().setPointer(screen);
    if (g.dragging) {
        // A movement that finishEvents() has not sent yet goes out first, so that Drag never
        // follows EndDrag.
        if (g.moved) queue(Kind::Drag, g, g.last, mapping);
        queue(Kind::EndDrag, g, window, mapping);
    } else if (engine::GameObject* target = g.target.get();
               target && !g.swiped && world_.hitTest(screen) == target) {
        // A click is a press and a release on the same object.
        queue(Kind::Click, g, window, mapping);
    }
    // Up comes last, after EndDrag or Click, and is sent without either when the pointer slid off
    // the object before release.
    if (g.target) queue(Kind::Up, g, window, mapping);
}

void InputBridge::letGoOfPointers(const ScreenMapping& mapping) {
    // There is no release position here, so the last known one is used, and no Click is sent
    // because the player did not finish the press.
    auto letGo = [&](const Gesture& g) {
        if (g.dragging) queue(Kind::EndDrag, g, g.last, mapping);
        if (g.target) queue(Kind::Up, g, g.last, mapping);
    };
    if (mouse_) letGo(*mouse_);
    for (const auto& [id, g] : fingers_) letGo(g);
    // With the gestures gone, a button-up or finger-up that still arrives finds nothing to release
    // and is ignored.
    mouse_.reset();
    fingers_.clear();
}

void InputBridge::queue(Kind kind, const Gesture& g, glm::vec2 window,
                        const ScreenMapping& mapping) {
    // The Enter key in editKey() does not pass through here and counts its own click.
    if (kind == Kind::Click) ++clicks_;
    world_.queuePointer({kind, g.target, mapping.toScreen(window)});
}

void InputBridge::keyDown(const SDL_KeyboardEvent& key) {
    // Tab starts filling in a form from its first field (Shift+Tab: its last).
    if (key.keysym.sym == SDLK_TAB && !engine::EventSystem::inputBlocked(world_))
        if (engine::InputField* first =
                engine::nextInTabOrder(world_, nullptr, (key.keysym.mod & KMOD_SHIFT) != 0)) {
            // A Tab used this way is not entered in held_, so its key-up is ignored. When there is
            // no field to go to, Tab continues below as an ordinary key.
            setFocus(first);
            return;
        }
    std::string name = keyName(key.keysym.sym);
    if (name.empty() || key.repeat) return;
    // The insertion copies the name and has to come before the next line moves it away.
    held_.insert(name);
    world_.input().holdKey(std::move(name), true);
}

void InputBridge::keyUp(const SDL_KeyboardEvent& key) {
    std::string name = keyName(key.keysym.sym);
    // A key pressed while a field was being edited was never held, so its release is dropped. One
    // held since before the editing began is still released, because key-ups are not routed by
    // focus.
    if (held_.erase(name) == 0) return;
    world_.input().holdKey(std::move(name), false);
}

void InputBridge::editKey(const SDL_KeyboardEvent& key) {
    // Relies on handle() having checked that a field is focused, as type() does.
    engine::InputField* field = focus_.get();
    switch (key.keysym.sym) {
        case SDLK_BACKSPACE: {
            std::string text = field->text;
            eraseLastCodepoint(text);
            field->setText(std::move(text));
            break;
        }
        case SDLK_TAB:
            // A null result, when there is no next field, ends the editing.
            setFocus(engine::nextInTabOrder(world_, field, (key.keysym.mod & KMOD_SHIFT) != 0));
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Enter sends the form, as its button would.
            if (engine::Button* submit = field->submitButton()) {
                engine::GameObject& o = submit->gameObject();
                // This click has no gesture behind it, so no Down or Up goes with it; it is aimed
                // at the button's centre.
                world_.queuePointer({Kind::Click, o.handle(), submit->rect().center()});
                ++clicks_;
            }
            setFocus(nullptr);
            break;
        case SDLK_ESCAPE:
            setFocus(nullptr);
            break;
        case SDLK_v:
            if (key.keysym.mod & KMOD_CTRL) {
                if (char* clip = SDL_GetClipboardText()) {
                    type(clip);
                    // SDL allocates the clipboard text, and the caller has to free it with
                    // SDL_free.
                    SDL_free(clip);
                }
            }
            break;
        default:
            break;  // printable keys arrive as SDL_TEXTINPUT
    }
}

void InputBridge::type(const std::string& text) {
    engine::InputField* field = focus_.get();
    std::string typed = printable(text);
    if (typed.empty()) return;
    // Text is added at the end; there is no insertion point within the field.
    field->setText(field->text + typed);
}

void InputBridge::replaceText(const std::string& text) {
    // An empty text is passed on and clears the field, whereas type() ignores one.
    if (engine::InputField* field = focus_.get()) field->setText(printable(text));
}

void InputBridge::setFocus(engine::InputField* field) {
    // Pressing the field that already has the focus, or pressing elsewhere with none focused,
    // leaves SDL's text input as it is.
    if (focus_.get() == field) return;
    focus_ = engine::handle(field);
    if (field)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void InputBridge::releaseAllKeys() {
    if (std::exchange(firingByMouse_, false)) world_.input().holdKey(kFireKey, false);
    for (const std::string& name : held_) world_.input().holdKey(name, false);
    // Key-ups that arrive after this find no entry in keyUp() and do nothing.
    held_.clear();
}

void InputBridge::updateAxis(const char* name, float value, float& lastSent) {
    // D held for ten frames writes 1 once, then 0 after its release.
    if (value == lastSent) return;
    lastSent = value;
    world_.input().setAxis(name, value);
}

}  // namespace frontend
