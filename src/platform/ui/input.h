#pragma once
// Keyboard, pointer and named axes as the game reads them. The front end and the headless runner
// feed it; a key pressed between frames goes down in the next frame.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/widgets.h"

namespace engine {

class GameObject;

struct PointerEvent {
    glm::vec2 position{0.0f};  // screen pixels, origin bottom-left
    glm::vec2 delta{0.0f};
};

// Components that take drags of their object implement this.
class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent& event) = 0;
    virtual void onEndDrag(const PointerEvent&) {}
};

class Input {
  public:
    // Read by the game.
    bool getKeyDown(std::string_view key) const;  // went down in this frame
    bool getKey(std::string_view key) const;      // held
    float getAxis(std::string_view name) const;   // 0 when nobody sets it
    glm::vec2 pointerPosition() const { return pointer_; }
    // The screen the pointer positions are on; the reference screen until the front end says.
    const ScreenFit& screenFit() const { return fit_; }

    // Fed by the front end and the runner.
    void pressKey(std::string key);  // goes down in the next frame and up after it
    // Held until every holder that put it down has let go: a key and an on-screen button that
    // stands for it may hold the same key.
    void holdKey(std::string key, bool down);
    void setAxis(std::string name, float value);
    void setPointer(glm::vec2 position) { pointer_ = position; }
    void setScreenFit(const ScreenFit& fit) { fit_ = fit; }

    // Called by the frame loop at the start of a frame.
    void beginFrame();

  private:
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> down_;
    std::unordered_set<std::string> held_;
    std::unordered_set<std::string> releaseAfterFrame_;
    std::unordered_map<std::string, int> holding_;  // holders through holdKey
    std::unordered_map<std::string, float> axes_;
    glm::vec2 pointer_{0.0f};
    ScreenFit fit_;
};

}  // namespace engine
