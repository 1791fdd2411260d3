#pragma once
// The fonts the window draws text with, rasterised at a few sizes so text of any size is drawn
// from the nearest one instead of blowing up one small bitmap.
#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/window/screen_mapping.h"

namespace frontend {

class FontSet {
  public:
    // Adds the fonts to the atlas: DejaVu Sans from the desktop's font folders when it is
    // installed, else Dear ImGui's built-in font.
    void load(ImGuiIO& io);
    // The smallest loaded font at least `pixels` high (the largest if none is).
    ImFont* pick(float pixels) const;

    enum class Align { Left, Center };
    // Text broken into lines that fit the box's width, centred vertically in the box; made
    // smaller when its lines would not fit the box's height.
    void drawBlock(ImDrawList& list, std::string_view text, float pixels, const WindowBox& box,
                   ImU32 color, Align align = Align::Center) const;
    // The width of one line of text.
    float width(std::string_view text, float pixels) const;
    // Texts drawn since the last call that did not fit their box even at the smallest size (too
    // many lines, or a word wider than the box); the layout test reads them.
    std::vector<std::string> takeOverflows() const;

  private:
    struct Line {
        const char* begin;
        const char* end;
    };
    // `text` broken into lines no wider than `boxWidth` at `pixels`.
    std::vector<Line> wrap(std::string_view text, float pixels, float boxWidth) const;
    static std::optional<std::filesystem::path> findDesktopFont();
    std::vector<ImFont*> fonts_;  // by size, smallest first
    mutable std::vector<std::string> overflows_;
};

}  // namespace frontend
