#include "frontend/art/font_set.h"

#include <cfloat>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "frontend/window/utf8.h"

namespace frontend {

namespace {

constexpr float kSizes[] = {14, 20, 28, 40, 60};
// What DejaVu Sans draws beyond Latin-1 that names and texts are likely to hold: Latin
// Extended-A, Greek, Cyrillic and the general punctuation (dashes, quotes, ellipsis).
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x0370, 0x03FF, 0x0400,
                                    0x04FF, 0x2000, 0x206F, 0};

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::optional<std::filesystem::path> FontSet::findDesktopFont() {
    // The XDG data folders, with the standard's default when the variable is not set.
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(env && *env ? env : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        std::filesystem::path font =
            std::filesystem::path(dir) / "fonts/truetype/dejavu/DejaVuSans.ttf";
        std::error_code ec;
        if (std::filesystem::is_regular_file(font, ec)) return font;
    }
    return std::nullopt;
}

void FontSet::load(ImGuiIO& io) {
    std::optional<std::filesystem::path> file = findDesktopFont();
    for (float size : kSizes) {
        ImFont* font = nullptr;
        if (file) font = io.Fonts->AddFontFromFileTTF(file->c_str(), size, nullptr, kGlyphRanges);
        if (!font) {
            ImFontConfig config;
            config.SizePixels = size;
            font = io.Fonts->AddFontDefault(&config);
        }
        fonts_.push_back(font);
    }
}

ImFont* FontSet::pick(float pixels) const {
    for (ImFont* font : fonts_)
        if (font->FontSize >= pixels) return font;
    return fonts_.back();
}

float FontSet::width(std::string_view shown, float pixels) const {
    const std::string text = foldFullWidth(shown);
    return pick(pixels)
        ->CalcTextSizeA(pixels, FLT_MAX, 0, text.data(), text.data() + text.size())
        .x;
}

std::vector<FontSet::Line> FontSet::wrap(std::string_view text, float pixels,
                                         float boxWidth) const {
    ImFont* font = pick(pixels);
    const float scale = pixels / font->FontSize;
    std::vector<Line> lines;
    const char* s = text.data();
    const char* const end = s + text.size();
    while (true) {
        const char* eol = s;
        while (eol < end && *eol != '\n') ++eol;
        const char* p = s;
        if (p == eol) lines.push_back({p, p});
        while (p < eol) {
            const char* wrap = font->CalcWordWrapPositionA(scale, p, eol, boxWidth);
            if (wrap <= p) {  // not even one character fits: take one anyway
                wrap = p + 1;
                while (wrap < eol && isContinuation(*wrap)) ++wrap;
            }
            const char* lineEnd = wrap;
            while (lineEnd > p && lineEnd[-1] == ' ') --lineEnd;
            lines.push_back({p, lineEnd});
            p = wrap;
            while (p < eol && *p == ' ') ++p;
        }
        if (eol == end) break;
        s = eol + 1;
    }
    return lines;
}

std::vector<std::string> FontSet::takeOverflows() const { return std::exchange(overflows_, {}); }

void FontSet::drawBlock(ImDrawList& list, std::string_view shown, float pixels,
                        const WindowBox& box, ImU32 color, Align align) const {
    const std::string text = foldFullWidth(shown);
    const float boxWidth = std::max(1.0f, box.max.x - box.min.x);
    const float boxHeight = box.max.y - box.min.y;
    // A text with more lines than its box holds (a long account name) gets smaller until it
    // fits, rather than spilling over its neighbours or off the screen.
    const float smallest = std::min(pixels, kSizes[0] * 0.75f);
    std::vector<Line> lines = wrap(text, pixels, boxWidth);
    while (pixels > smallest && pixels * float(lines.size()) > boxHeight) {
        pixels = std::max(smallest, pixels * 0.9f);
        lines = wrap(text, pixels, boxWidth);
    }
    ImFont* font = pick(pixels);
    // Half a pixel of slack: rounding, not a text that spills.
    bool spills = pixels * float(lines.size()) > boxHeight + 0.5f;
    for (const Line& line : lines)
        spills = spills ||
                 font->CalcTextSizeA(pixels, FLT_MAX, 0, line.begin, line.end).x > boxWidth + 0.5f;
    if (spills && overflows_.size() < 100) overflows_.push_back(text);

    float y = (box.min.y + box.max.y - pixels * float(lines.size())) / 2;
    for (const Line& line : lines) {
        float x = box.min.x;
        if (align == Align::Center) {
            float w = font->CalcTextSizeA(pixels, FLT_MAX, 0, line.begin, line.end).x;
            x = (box.min.x + box.max.x - w) / 2;
        }
        list.AddText(font, pixels, ImVec2(x, y), color, line.begin, line.end);
        y += pixels;
    }
}

}  // namespace frontend
