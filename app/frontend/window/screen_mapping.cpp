#include "frontend/window/screen_mapping.h"

#include <algorithm>

namespace frontend {

ScreenMapping::ScreenMapping(float windowWidth, float windowHeight, SafeArea insets)
    : windowSize_(windowWidth, windowHeight) {
    scale_ = std::min(windowWidth / engine::kScreenWidth, windowHeight / engine::kScreenHeight);
    if (scale_ <= 0) scale_ = 1;  // a minimised window: keep the maths finite
    fit_.size = {std::max(windowWidth / scale_, engine::kScreenWidth),
                 std::max(windowHeight / scale_, engine::kScreenHeight)};
    fit_.left = std::max(insets.left, 0.0f) / scale_;
    fit_.right = std::max(insets.right, 0.0f) / scale_;
    fit_.top = std::max(insets.top, 0.0f) / scale_;
    fit_.bottom = std::max(insets.bottom, 0.0f) / scale_;
}

glm::vec2 ScreenMapping::toWindow(glm::vec2 screen) const {
    return {screen.x * scale_, (fit_.size.y - screen.y) * scale_};
}

glm::vec2 ScreenMapping::toScreen(glm::vec2 window) const {
    return {window.x / scale_, fit_.size.y - window.y / scale_};
}

WindowBox ScreenMapping::box(const engine::ScreenRect& rect, engine::Anchor anchor) const {
    const glm::vec2 by = fit_.shift(anchor);
    return boxOnScreen({rect.x + by.x, rect.y + by.y, rect.w, rect.h});
}

WindowBox ScreenMapping::boxOnScreen(const engine::ScreenRect& rect) const {
    glm::vec2 topLeft = toWindow({rect.x, rect.y + rect.h});
    return {topLeft, topLeft + glm::vec2(rect.w, rect.h) * scale_};
}

}  // namespace frontend
