/*
 * Fits the reference screen into the window at one scale and centres it, turning y over between
 * the two; every conversion rests on the scale and offset worked out in the constructor.
 */
#include "frontend/screen_mapping.h"

#include <algorithm>

namespace frontend {

ScreenMapping::ScreenMapping(float windowWidth, float windowHeight)
    : windowSize_(windowWidth, windowHeight) {
    // The tighter side decides, so the whole screen fits and the other side gets equal margins.
    scale_ = std::min(windowWidth / engine::kScreenWidth, windowHeight / engine::kScreenHeight);
    if (scale_ <= 0) scale_ = 1;  // a minimised window: keep the maths finite
    offset_ = {(windowWidth - engine::kScreenWidth * scale_) / 2,
               (windowHeight - engine::kScreenHeight * scale_) / 2};
}

glm::vec2 ScreenMapping::toWindow(glm::vec2 screen) const {
    return {offset_.x + screen.x * scale_, offset_.y + (engine::kScreenHeight - screen.y) * scale_};
}

glm::vec2 ScreenMapping::toScreen(glm::vec2 window) const {
    return {(window.x - offset_.x) / scale_,
            engine::kScreenHeight - (window.y - offset_.y) / scale_};
}

WindowBox ScreenMapping::box(const engine::ScreenRect& rect) const {
    // The rectangle's y is its bottom edge, so its top lies at y + h.
    glm::vec2 topLeft = toWindow({rect.x, rect.y + rect.h});
    return {topLeft, topLeft + glm::vec2(rect.w, rect.h) * scale_};
}

}  // namespace frontend
