#pragma once
// Places the reference screen the scenes are laid out for in the window: one uniform scale, so
// the layout keeps its proportions (and circles stay round), chosen so that the reference screen
// fills the part of the window the safe-area insets leave in one direction. The whole window is
// the screen: a wider or taller window gives the scene more room, and each widget keeps to the
// edge its anchor names, clear of the insets.
#include <glm/glm.hpp>

#include "platform/ui/widgets.h"

namespace frontend {

struct WindowBox {
    glm::vec2 min{0.0f};  // top-left, window pixels
    glm::vec2 max{0.0f};  // bottom-right
};

// Parts of the window the player cannot see or reach well (a notch, rounded corners), window
// pixels. None on a desktop.
struct SafeArea {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const SafeArea&) const = default;
};

// A page's insets, in CSS pixels of a page `pageSize` CSS pixels in size, in the pixels of a
// window `windowSize` in size that shows the whole page. An inset that is no number or below 0
// counts as 0.
SafeArea pageInsetsInWindow(SafeArea page, glm::vec2 pageSize, glm::vec2 windowSize);

class ScreenMapping {
  public:
    ScreenMapping() : ScreenMapping(engine::kScreenWidth, engine::kScreenHeight) {}
    // Insets below 0 count as 0; two facing ones that would take more than half the window
    // between them are cut down to that, so a bogus report never squeezes the game away.
    ScreenMapping(float windowWidth, float windowHeight, SafeArea insets = {});

    // The window's screen (pixels of the reference scale, origin bottom-left; see
    // engine::ScreenFit) to window pixels (origin top-left), and back.
    glm::vec2 toWindow(glm::vec2 screen) const;
    glm::vec2 toScreen(glm::vec2 window) const;
    // A rectangle of the reference screen, placed by `anchor`.
    WindowBox box(const engine::ScreenRect& rect, engine::Anchor anchor = {}) const;
    // Where a widget shows.
    WindowBox box(const engine::Widget& widget) const {
        return boxOnScreen(widget.shownRect(fit_));
    }
    // A rectangle of the window's screen.
    WindowBox boxOnScreen(const engine::ScreenRect& rect) const;
    // Window pixels per reference pixel.
    float scale() const { return scale_; }
    glm::vec2 windowSize() const { return windowSize_; }
    const engine::ScreenFit& fit() const { return fit_; }

  private:
    glm::vec2 windowSize_;
    float scale_ = 1;
    engine::ScreenFit fit_;
};

}  // namespace frontend
