/*
 * Converts between window pixels, with y down from the top, and the engine's reference screen,
 * with y up from the bottom. The constructor cleans the insets, derives one scale for both axes
 * and stores the resulting screen size and insets in reference units; the conversions only read
 * these.
 */
#include "frontend/window/screen_mapping.h"

#include <algorithm>
#include <cmath>

namespace frontend {

namespace {

// Negative, infinite and NaN insets count as none.
float inset(float value) { return std::isfinite(value) ? std::max(value, 0.0f) : 0.0f; }

// Two facing insets `a` and `b` of a side `length` long, cut down to half of it together.
void keepHalf(float& a, float& b, float length) {
    const float most = std::max(length, 0.0f) / 2;
    if (a + b <= most) return;
    // With a length of 100, insets of 60 and 40 exceed 50, so both are halved to 30 and 20. The
    // sum is above zero here, so the division is sound.
    const float cut = most / (a + b);
    a *= cut;
    b *= cut;
}

}  // namespace

SafeArea pageInsetsInWindow(SafeArea page, glm::vec2 pageSize, glm::vec2 windowSize) {
    // Written as a negation so that a NaN size is turned away too.
    if (!(pageSize.x > 0 && pageSize.y > 0)) return {};
    const glm::vec2 per = windowSize / pageSize;
    return {inset(page.left) * per.x, inset(page.right) * per.x, inset(page.top) * per.y,
            inset(page.bottom) * per.y};
}

ScreenMapping::ScreenMapping(float windowWidth, float windowHeight, SafeArea insets)
    : windowSize_(windowWidth, windowHeight) {
    insets = {inset(insets.left), inset(insets.right), inset(insets.top), inset(insets.bottom)};
    keepHalf(insets.left, insets.right, windowWidth);
    keepHalf(insets.top, insets.bottom, windowHeight);
    // The reference screen fits inside the safe area, so no two edges' controls ever meet.
    scale_ = std::min((windowWidth - insets.left - insets.right) / engine::kScreenWidth,
                      (windowHeight - insets.top - insets.bottom) / engine::kScreenHeight);
    if (scale_ <= 0) scale_ = 1;  // a minimised window: keep the maths finite
    // The axis with room to spare gets a screen larger than the reference.
    fit_.size = {std::max(windowWidth / scale_, engine::kScreenWidth),
                 std::max(windowHeight / scale_, engine::kScreenHeight)};
    fit_.left = insets.left / scale_;
    fit_.right = insets.right / scale_;
    fit_.top = insets.top / scale_;
    fit_.bottom = insets.bottom / scale_;
}

glm::vec2 ScreenMapping::toWindow(glm::vec2 screen) const {
    // At scale 2 and a screen height of 600, (10, 590) lands at (20, 20).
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
    // A rect's y is its lower edge, so its top is y + h.
    glm::vec2 topLeft = toWindow({rect.x, rect.y + rect.h});
    return {topLeft, topLeft + glm::vec2(rect.w, rect.h) * scale_};
}

}  // namespace frontend
