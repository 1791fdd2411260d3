#pragma once
// Places the reference screen the scenes are laid out for in the window: one uniform scale,
// centred, so the layout keeps its proportions (and circles stay round) on any window shape.
#include <glm/glm.hpp>

#include "platform/ui/widgets.h"

namespace frontend {

struct WindowBox {
    glm::vec2 min{0.0f};  // top-left, window pixels
    glm::vec2 max{0.0f};  // bottom-right
};

class ScreenMapping {
  public:
    ScreenMapping() : ScreenMapping(engine::kScreenWidth, engine::kScreenHeight) {}
    ScreenMapping(float windowWidth, float windowHeight);

    // Engine screen (pixels of the reference screen, origin bottom-left) to window pixels
    // (origin top-left), and back.
    glm::vec2 toWindow(glm::vec2 screen) const;
    glm::vec2 toScreen(glm::vec2 window) const;
    WindowBox box(const engine::ScreenRect& rect) const;
    // Window pixels per reference pixel.
    float scale() const { return scale_; }
    glm::vec2 windowSize() const { return windowSize_; }

  private:
    glm::vec2 windowSize_;
    float scale_ = 1;
    glm::vec2 offset_{0.0f};
};

}  // namespace frontend
