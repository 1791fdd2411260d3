/*
 * Draws the game's pictures as ImGui shapes and hands them out by id from one fixed table. A
 * caller gets an entry through find or all, and the entry's function takes a DrawArgs with the
 * target box, tint and draw list. That function wraps the arguments in a Canvas, which maps a
 * small design space onto the box, and paints from back to front. There is no depth test, so the
 * order of calls inside a picture decides what covers what. The pictures keep nothing between
 * calls; bigger ones reuse smaller ones through a sub-canvas or a DrawArgs of their own.
 */
#include "frontend/art/art_catalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace frontend::art {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The palette every picture draws from.
struct Rgb {
    // Each channel must stay within 0 to 255, because Canvas::col packs them into one integer
    // without clamping.
    int r, g, b;
};
// Also the outline colour that silhouette uses, so a change here shows round the guns, soldiers
// and other outlined shapes.
constexpr Rgb kInk{18, 22, 30};
constexpr Rgb kSteel{72, 82, 98};
constexpr Rgb kSteelLight{118, 130, 148};
constexpr Rgb kWood{152, 98, 52};
constexpr Rgb kWoodDark{112, 68, 34};
constexpr Rgb kGold{244, 192, 58};
constexpr Rgb kGoldDark{190, 134, 28};
constexpr Rgb kGreen{72, 192, 104};
constexpr Rgb kRed{218, 70, 58};
constexpr Rgb kOlive{96, 116, 62};
constexpr Rgb kOliveDark{64, 80, 40};
constexpr Rgb kSand{196, 170, 120};
constexpr Rgb kSkin{222, 178, 140};
constexpr Rgb kWhite{238, 240, 244};
constexpr Rgb kNavy{22, 30, 48};
constexpr Rgb kSlate{44, 58, 82};
constexpr Rgb kOrange{246, 140, 42};

// Design space of one picture: units with y pointing down, fitted into the widget's box keeping
// the picture's shape (or stretched to it, for backgrounds and frames).
class Canvas {
  public:
    // Neither side of `design` may be 0, as both are divisors. Of the tint, just its alpha is
    // used, clamped here once so that col can multiply by it.
    Canvas(const DrawArgs& a, glm::vec2 design, bool stretch = false)
        : args_(a), alpha_(std::clamp(a.tint.a, 0.0f, 1.0f)) {
        const glm::vec2 room = a.box.max - a.box.min;
        if (stretch) {
            scale_ = room / design;
            origin_ = a.box.min;
        } else {
            // The smaller ratio makes the whole picture fit, and the spare room is split evenly. A
            // 100 x 40 design in a box of 200 x 100 pixels gets k = min(2, 2.5) = 2, covers 200 x
            // 80 and starts 10 pixels down.
            const float k = std::min(room.x / design.x, room.y / design.y);
            scale_ = glm::vec2(k);
            origin_ = a.box.min + (room - design * k) / 2.0f;
        }
    }
    // A fitted canvas over part of this one.
    Canvas sub(glm::vec2 from, glm::vec2 to, glm::vec2 design) const {
        // The corners go through this canvas's own mapping, stretch included, and become a pixel
        // box for the new one.
        const ImVec2 lo = at(from.x, from.y), hi = at(to.x, to.y);
        const DrawArgs a{
            args_.list, args_.fonts, {{lo.x, lo.y}, {hi.x, hi.y}}, args_.tint, args_.time};
        // Fitted even when this canvas is stretched, which keeps emblems in shape. On a 100 x 60
        // card stretched to 300 x 120, the area from (4, 10) to (36, 56) is 96 x 92 pixels, so a
        // 40 x 40 design gets a scale of 2.3 both ways. The tint is passed on as it came, so its
        // alpha is applied once and not twice.
        return Canvas(a, design);
    }

    ImVec2 at(float x, float y) const {
        return ImVec2(origin_.x + x * scale_.x, origin_.y + y * scale_.y);
    }
    // Lengths without a direction, such as line widths, radii and text sizes, use the smaller
    // scale. On a stretched canvas a circle therefore stays round, while positions and ellipses
    // follow each axis.
    float unit() const { return std::min(scale_.x, scale_.y); }
    // The shape's own opacity times the widget's: 0.35 under a tint of 0.5 gives 255 * 0.175,
    // rounded to 45. `a` is not clamped, so callers keep it within 0 to 1.
    ImU32 col(Rgb c, float a = 1) const {
        return IM_COL32(c.r, c.g, c.b, int(std::lround(255 * a * alpha_)));
    }
    ImDrawList& list() const { return args_.list; }
    const DrawArgs& args() const { return args_; }

    void rect(float x0, float y0, float x1, float y1, Rgb c, float rounding = 0,
              float a = 1) const {
        list().AddRectFilled(at(x0, y0), at(x1, y1), col(c, a), rounding * unit());
    }
    // Runs from top to bottom and takes no opacity of its own; a sideways or fading gradient has
    // to call the draw list directly, as blood does.
    void gradient(float x0, float y0, float x1, float y1, Rgb top, Rgb bottom) const {
        list().AddRectFilledMultiColor(at(x0, y0), at(x1, y1), col(top), col(top), col(bottom),
                                       col(bottom));
    }
    // A convex polygon, points clockwise on screen.
    void poly(std::initializer_list<glm::vec2> pts, Rgb c, float a = 1) const {
        // Room for 16 points; further ones are dropped without notice, which would cut a corner
        // off the shape.
        ImVec2 out[16];
        int n = 0;
        for (glm::vec2 p : pts)
            if (n < 16) out[n++] = at(p.x, p.y);
        list().AddConvexPolyFilled(out, n, col(c, a));
    }
    void outline(std::initializer_list<glm::vec2> pts, Rgb c, float width, float a = 1) const {
        ImVec2 out[16];
        int n = 0;
        for (glm::vec2 p : pts)
            if (n < 16) out[n++] = at(p.x, p.y);
        list().AddPolyline(out, n, col(c, a), ImDrawFlags_Closed, width * unit());
    }
    void line(float x0, float y0, float x1, float y1, Rgb c, float width, float a = 1) const {
        list().AddLine(at(x0, y0), at(x1, y1), col(c, a), width * unit());
    }
    void circle(float x, float y, float r, Rgb c, float a = 1) const {
        list().AddCircleFilled(at(x, y), r * unit(), col(c, a), 32);
    }
    void ring(float x, float y, float r, Rgb c, float width, float a = 1) const {
        list().AddCircle(at(x, y), r * unit(), col(c, a), 32, width * unit());
    }
    void ellipse(float x, float y, float rx, float ry, Rgb c, float a = 1) const {
        ImVec2 pts[32];
        for (int i = 0; i < 32; ++i) {
            // With y pointing down, a growing angle runs clockwise on screen, the order ImGui
            // needs for the soft edge of a filled polygon.
            const float t = 2 * kPi * float(i) / 32;
            pts[i] = at(x + rx * std::cos(t), y + ry * std::sin(t));
        }
        list().AddConvexPolyFilled(pts, 32, col(c, a));
    }
    // Angles are in radians from the right-hand side, growing clockwise on screen. From kPi to 2 *
    // kPi is thus the upper half, as in a padlock's shackle, and from 0 to kPi the lower half, as
    // under the pistol.
    void arc(float x, float y, float r, float from, float to, Rgb c, float width,
             float a = 1) const {
        // PathStroke draws the points gathered by PathArcTo and clears them, so the pair must stay
        // together. Its 0 flag leaves the curve open.
        list().PathArcTo(at(x, y), r * unit(), from, to, 24);
        list().PathStroke(col(c, a), 0, width * unit());
    }
    void text(std::string_view words, float x0, float y0, float x1, float y1, float size,
              Rgb c) const {
        // The font code works in pixels, so both the box and the size are converted here. The
        // caller has to choose a size that suits the box, as nothing here measures the words.
        WindowBox b{{at(x0, y0).x, at(x0, y0).y}, {at(x1, y1).x, at(x1, y1).y}};
        args_.fonts.drawBlock(list(), words, size * unit(), b, col(c));
    }

  private:
    DrawArgs args_;  // by value: a sub-canvas outlives the arguments it was made from
    float alpha_;
    glm::vec2 scale_{1.0f};
    glm::vec2 origin_{0.0f};
};

// A part of a silhouette: a convex shape in one colour. Parts get their outline in a first pass
// and their fill in a second, so the outline runs round the whole and not between parts.
struct Part {
    std::vector<glm::vec2> pts;
    Rgb fill;
};
// Corners run clockwise from the top left, given x0 < x1 and y0 < y1.
Part box(float x0, float y0, float x1, float y1, Rgb c) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c};
}
// The four points are passed on as given, so the caller lists them clockwise and keeps the shape
// convex.
Part quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, Rgb fill) {
    return {{a, b, c, d}, fill};
}

// `edge` is the width of the visible outline in design units. Parts listed later cover earlier
// ones, which is how a soldier's vest comes to lie on the torso.
void silhouette(const Canvas& c, const std::vector<Part>& parts, float edge = 1.6f) {
    for (const Part& p : parts) {
        std::vector<ImVec2> out;
        for (glm::vec2 q : p.pts) out.push_back(c.at(q.x, q.y));
        c.list().AddConvexPolyFilled(out.data(), int(out.size()), c.col(kInk));
        // The stroke is centred on the part's edge, so it is drawn at twice the width: half falls
        // outside and the fill pass hides the inner half. At a scale of 2, an edge of 1.6 gives a
        // 6.4 pixel stroke with 3.2 showing.
        c.list().AddPolyline(out.data(), int(out.size()), c.col(kInk), ImDrawFlags_Closed,
                             2 * edge * c.unit());
    }
    // Must wait until the outlines of all parts are down; filling in the first loop would let the
    // next part's ink cut across this one.
    for (const Part& p : parts) {
        std::vector<ImVec2> out;
        for (glm::vec2 q : p.pts) out.push_back(c.at(q.x, q.y));
        c.list().AddConvexPolyFilled(out.data(), int(out.size()), c.col(p.fill));
    }
}

// A highlight along the top of a part, the style's one bit of shading.
void shine(const Canvas& c, float x0, float y, float x1) {
    c.line(x0, y, x1, y, kWhite, 0.8f, 0.35f);
}

// ---- weapons, in a 100 x 40 design space, muzzle to the right ----

void gunAk47(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    silhouette(c, {
                      quad({0, 14}, {22, 12}, {24, 22}, {2, 30}, kWood),
                      box(22, 11, 58, 21, kSteel),
                      box(58, 10, 80, 13, kSteelLight),
                      box(58, 13, 92, 16, kSteel),
                      box(58, 16, 76, 21, kWood),
                      box(86, 7, 88, 13, kSteel),
                      box(92, 12.5f, 96, 16.5f, kSteel),
                      quad({44, 21}, {52, 21}, {57, 35}, {49, 38}, kSteel),
                      quad({30, 21}, {36, 21}, {34, 31}, {28, 31}, kWoodDark),
                  });
    shine(c, 23, 12.5f, 57);
}

void gunMachineGun(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    // The legs come before the silhouette and share its ink, so their upper ends merge into the
    // barrel's outline.
    c.line(84, 19, 78, 35, kInk, 2.6f);
    c.line(86, 19, 92, 35, kInk, 2.6f);
    silhouette(c, {
                      quad({0, 12}, {20, 12}, {20, 24}, {0, 27}, kOliveDark),
                      box(20, 10, 62, 22, kSteel),
                      box(62, 11, 84, 19, kSteelLight),
                      box(84, 13, 98, 17, kSteel),
                      box(36, 22, 52, 34, kOlive),
                      box(38, 5, 50, 8, kSteel),
                      box(39, 8, 41, 10, kSteel),
                      box(47, 8, 49, 10, kSteel),
                      quad({24, 22}, {30, 22}, {28, 32}, {22, 32}, kOliveDark),
                  });
    // Holes at x = 66, 70, 74 and 78, all within the light barrel part that spans 62 to 84.
    for (float x = 66; x < 82; x += 4) c.circle(x, 15, 1, kInk);
    shine(c, 21, 11.5f, 61);
}

void gunPistol(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    // The lower half of a circle whose centre lies on the frame's bottom edge at y = 22, so it
    // hangs below as a loop from x = 40 to 52.
    c.arc(46, 22, 6, 0.0f, kPi, kInk, 1.8f);
    silhouette(c, {
                      box(25, 8, 75, 18, kSteel),
                      box(30, 18, 70, 22, kSteelLight),
                      quad({30, 18}, {44, 18}, {40, 38}, {25, 36}, kInk),
                      quad({32, 20}, {42, 20}, {38.5f, 35}, {28, 33.5f}, kWoodDark),
                      box(75, 10, 78, 16, kSteel),
                  });
    // Four grooves, at x = 29, 32, 35 and 38, kept clear of the slide's top and bottom edges at 8
    // and 18.
    for (float x = 29; x < 40; x += 3) c.line(x, 9.5f, x, 16.5f, kInk, 0.7f, 0.6f);
    shine(c, 26, 9.5f, 74);
}

void gunM416(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    silhouette(c, {
                      quad({0, 11}, {18, 11}, {18, 24}, {0, 26}, kSteel),
                      box(18, 14, 26, 18, kSteelLight),
                      box(26, 10, 60, 21, kSteel),
                      box(28, 7.5f, 60, 10, kSteelLight),
                      box(60, 11, 80, 20, kSteelLight),
                      box(80, 13, 94, 16, kSteel),
                      box(94, 12, 98, 17, kSteel),
                      quad({42, 21}, {50, 21}, {52, 35}, {44, 36}, kSteel),
                      quad({30, 21}, {36, 21}, {33, 31}, {27, 30}, kSteel),
                      box(40, 2, 50, 7.5f, kSteel),
                  });
    // Sits on top of the sight's box, halfway between its edges at 2 and 7.5, so it has to follow
    // the silhouette.
    c.circle(48.5f, 4.75f, 1.3f, kRed);
    for (float x = 63; x < 79; x += 3) c.line(x, 12.5f, x, 18.5f, kInk, 0.7f, 0.6f);
    shine(c, 27, 11.5f, 59);
}

void gunMp5(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    // The first three boxes frame an open stock. The gap between the bars is 5 units high, and an
    // outline of 1.6 from each side leaves 1.8 through which the background shows. A thicker edge
    // or closer bars would shut it.
    silhouette(c, {
                      box(2, 12, 20, 14.5f, kSteel),
                      box(2, 19.5f, 20, 22, kSteel),
                      box(2, 12, 5, 22, kSteel),
                      box(20, 10, 62, 20, kSteel),
                      box(62, 11.5f, 78, 20.5f, kInk),
                      box(78, 13, 88, 16, kSteel),
                      quad({48, 20}, {54, 20}, {61, 36}, {55, 37.5f}, kSteelLight),
                      quad({28, 20}, {34, 20}, {32, 31}, {26, 30}, kInk),
                      box(22, 6, 26, 10, kSteel),
                      box(72, 6, 75, 11.5f, kSteel),
                  });
    shine(c, 21, 11.5f, 61);
}

void gunSniper(const DrawArgs& a) {
    Canvas c(a, {100, 40});
    // As with the machine gun, the legs go first so that the body's outline takes in their upper
    // ends.
    c.line(70, 17, 64, 33, kInk, 2.2f);
    c.line(72, 17, 78, 33, kInk, 2.2f);
    silhouette(c, {
                      quad({0, 12}, {26, 14}, {28, 22}, {0, 30}, kOlive),
                      box(26, 12, 58, 20, kSteel),
                      box(58, 14, 100, 16.5f, kSteel),
                      box(30, 3, 56, 8, kInk),
                      quad({25, 1.5f}, {32, 3}, {32, 8}, {25, 9.5f}, kSteel),
                      quad({54, 3}, {61, 1.5f}, {61, 9.5f}, {54, 8}, kSteel),
                      box(36, 8, 39, 12, kSteel),
                      box(48, 8, 51, 12, kSteel),
                      quad({34, 20}, {40, 20}, {37, 30}, {31, 29}, kOliveDark),
                  });
    // Drawn after the silhouette and thus without an ink outline; its upper part overlaps the
    // receiver's bottom edge at y = 20.
    c.circle(52, 22.5f, 2.2f, kSteelLight);
    c.line(59.5f, 3.5f, 59.5f, 7.5f, kWhite, 0.8f, 0.6f);
    shine(c, 27, 13.5f, 57);
}

// ---- icons, in a 40 x 40 design space ----

void iconCoin(const DrawArgs& a) {
    Canvas c(a, {40, 40});
    c.circle(20, 20, 18.5f, kInk);
    c.circle(20, 20, 16.5f, kGoldDark);
    // The bright disc sits one unit higher than the dark one and is one unit smaller. Their tops
    // meet at y = 3.5, while at the bottom a dark rim of 2 units shows and gives the coin its
    // thickness.
    c.circle(20, 19, 15.5f, kGold);
    c.ring(20, 19.5f, 11.5f, kGoldDark, 1.6f);
    // A star stamped in the middle: five points round a pentagon.
    glm::vec2 inner[5], outer[5];
    for (int i = 0; i < 5; ++i) {
        // Starts at -kPi / 2, straight up, so the first tip is at (20, 11.5). Each notch in
        // `inner` lies half a step, 36 degrees, after the tip of the same index.
        const float t = -kPi / 2 + 2 * kPi * float(i) / 5;
        outer[i] = {20 + 8 * std::cos(t), 19.5f + 8 * std::sin(t)};
        const float u = t + kPi / 5;
        inner[i] = {20 + 3.3f * std::cos(u), 19.5f + 3.3f * std::sin(u)};
    }
    // A star is not convex and can't be filled in one call, so it is split into five triangles and
    // a pentagon. Tip i stands between the notch before it and its own; for i = 0 that is
    // inner[4], hence (i + 4) % 5.
    for (int i = 0; i < 5; ++i) c.poly({inner[(i + 4) % 5], outer[i], inner[i]}, kGoldDark);
    c.poly({inner[0], inner[1], inner[2], inner[3], inner[4]}, kGoldDark);
    c.arc(20, 19, 13.5f, kPi * 1.1f, kPi * 1.45f, kWhite, 1.5f, 0.6f);
}

void iconGrenade(const DrawArgs& a) {
    Canvas c(a, {40, 40});
    c.ring(27, 8, 4.2f, kInk, 2.6f);
    // The same ring in a narrower stroke leaves 0.7 units of ink on either side.
    c.ring(27, 8, 4.2f, kSteelLight, 1.2f);
    c.ellipse(19, 25, 12.5f, 13.5f, kInk);
    c.ellipse(19, 25, 10.8f, 11.8f, kOlive);
    c.line(8.5f, 25, 29.5f, 25, kOliveDark, 1.3f);
    c.line(19, 13.5f, 19, 36.5f, kOliveDark, 1.3f);
    // The outer grooves are shorter because the body narrows: 7 units from its centre the olive
    // ellipse reaches from about 10.3 to 27.7, so 11 to 27 stays inside.
    c.line(11, 18, 27, 18, kOliveDark, 1.0f);
    c.line(11, 32, 27, 32, kOliveDark, 1.0f);
    silhouette(
        c,
        {box(14, 8.5f, 24, 14, kSteel), quad({23, 9}, {32, 12}, {31, 22}, {26, 14}, kSteelLight)},
        1.2f);
    c.arc(19, 25, 8, kPi * 1.1f, kPi * 1.4f, kWhite, 1.4f, 0.5f);
}

void iconHealth(const DrawArgs& a) {
    Canvas c(a, {40, 40});
    // The handle comes first and its ends reach y = 10, one unit below the top of the case, so the
    // case covers the joint.
    c.arc(20, 10, 5, kPi, 2 * kPi, kInk, 3.2f);
    c.rect(3, 9, 37, 36, kInk, 5);
    c.rect(5, 11, 35, 34, kWhite, 4);
    c.rect(17, 14, 23, 31, kRed, 1);
    c.rect(11.5f, 19.5f, 28.5f, 25.5f, kRed, 1);
}

// ---- badges, 40 x 40 ----

void padlock(const Canvas& c, Rgb body, bool open) {
    // Opening moves the shackle 7 units right and 4 up, which puts its legs at x = 19 and 35
    // instead of 12 and 28.
    const float shackleX = open ? 27 : 20;
    const float shackleY = open ? 11 : 15;
    c.arc(shackleX, shackleY, 8, kPi, 2 * kPi, kInk, 5.5f);
    c.arc(shackleX, shackleY, 8, kPi, 2 * kPi, kSteelLight, 2.6f);
    c.line(shackleX - 8, shackleY, shackleX - 8, open ? 17.0f : 19.0f, kInk, 5.5f);
    c.line(shackleX + 8, shackleY, shackleX + 8, 19, kInk, 5.5f);
    c.line(shackleX - 8, shackleY, shackleX - 8, open ? 16.0f : 19.0f, kSteelLight, 2.6f);
    c.line(shackleX + 8, shackleY, shackleX + 8, 19, kSteelLight, 2.6f);
    // The body goes over the shackle. The closed legs run down to y = 19, 2 units past the body's
    // top edge, so no gap can show at the joint.
    c.rect(6, 17, 34, 38, kInk, 4);
    c.rect(8, 19, 32, 36, body, 3);
    c.circle(20, 25.5f, 2.8f, kInk);
    c.rect(19, 26, 21, 32, kInk);
}

void badgeLocked(const DrawArgs& a) { padlock(Canvas(a, {40, 40}), kRed, false); }
void badgeUnlocked(const DrawArgs& a) { padlock(Canvas(a, {40, 40}), kGreen, true); }

void badgeEquipped(const DrawArgs& a) {
    Canvas c(a, {40, 40});
    c.circle(20, 20, 18, kInk);
    c.circle(20, 20, 16, kGold);
    c.ring(20, 20, 12.5f, kGoldDark, 1.4f);
    const ImVec2 tick[] = {c.at(11.5f, 20.5f), c.at(17.5f, 26.5f), c.at(29, 13.5f)};
    // An open polyline, since a tick has no area to fill. The white stroke on top is narrower and
    // leaves 1.3 units of ink on each side.
    c.list().AddPolyline(tick, 3, c.col(kInk), 0, 6 * c.unit());
    c.list().AddPolyline(tick, 3, c.col(kWhite), 0, 3.4f * c.unit());
}

// ---- the daily chest, 60 x 50 ----

void chestBody(const Canvas& c) {
    c.rect(4, 21, 56, 47, kInk, 2);
    c.rect(6, 23, 54, 45, kWood, 1);
    c.line(6, 34, 54, 34, kWoodDark, 1.2f);
    c.rect(12, 23, 16, 45, kGoldDark);
    c.rect(44, 23, 48, 45, kGoldDark);
}

void chestClosed(const DrawArgs& a) {
    Canvas c(a, {60, 50});
    chestBody(c);
    // The lid reaches down to y = 23 and hides the body's upper rim, so the two join in a single
    // ink line.
    c.rect(4, 8, 56, 23, kInk, 6);
    c.rect(6, 10, 54, 21, kWoodDark, 5);
    c.rect(12, 10, 16, 21, kGoldDark);
    c.rect(44, 10, 48, 21, kGoldDark);
    // The lock comes last because it spans the seam, from y = 17 to 29, and has to cover both lid
    // and body.
    c.rect(25, 17, 35, 29, kInk, 1.5f);
    c.rect(26.5f, 18.5f, 33.5f, 27.5f, kGold, 1);
    c.circle(30, 22, 1.4f, kInk);
    c.rect(29.4f, 22, 30.6f, 25.5f, kInk);
    shine(c, 8, 11.5f, 52);
}

void chestOpen(const DrawArgs& a) {
    Canvas c(a, {60, 50});
    // Light from inside, the lid thrown back behind it.
    for (int i = 0; i < 5; ++i) {
        // The rays' feet are 8 units apart, while their tops also move 3.5 further right for each
        // ray. The first spans 7 to 15 at the top and the last 53 to 61, so they fan out. The lid
        // and the inside, painted next, cover their lower ends.
        const float x = 14 + 8 * float(i);
        c.poly({{x - 2.5f, 22},
                {x - 7 + 3.5f * float(i), 0},
                {x + 1 + 3.5f * float(i), 0},
                {x + 2.5f, 22}},
               kGold, 0.28f);
    }
    c.poly({{8, 4}, {52, 4}, {56, 14}, {4, 14}}, kInk);
    c.poly({{9.5f, 5.5f}, {50.5f, 5.5f}, {53.5f, 12.5f}, {6.5f, 12.5f}}, kWoodDark);
    c.rect(6, 14, 54, 23, kInk);
    c.rect(7.5f, 15.5f, 52.5f, 22, kNavy);
    for (float x : {14.0f, 22.0f, 30.0f, 38.0f, 46.0f}) {
        c.circle(x, 19.5f, 4.2f, kInk);
        c.circle(x, 19.5f, 3.3f, kGold);
    }
    // The body has to follow the coins: they reach down to y = 23.7 and the body begins at 21, so
    // they look as if they lie inside it.
    chestBody(c);
    c.rect(25, 23, 35, 29, kInk, 1.5f);
    c.rect(26.5f, 23, 33.5f, 27.5f, kGold, 1);
}

// ---- soldiers for the team screen and the main panel, 60 x 100 ----

struct Kit {
    Rgb uniform, vest, helmet;
    float bulk;  // 1 for a standard build, more for the heavy
};

void soldier(const DrawArgs& a, const Kit& k) {
    Canvas c(a, {60, 100});
    const float w = k.bulk;
    const float cx = 30;
    // Scales sideways distances about the centre line and leaves heights alone. The shoulder at 13
    // lands on x = 46.25 for a bulk of 1.25 and on 41.7 for 0.9. The head uses cx directly, so it
    // keeps its size. The rifle reaches furthest, to 18, so a bulk much above 1.6 would leave the
    // 60-unit design.
    auto x = [&](float dx) { return cx + dx * w; };
    silhouette(c, {
                      // legs and boots
                      quad({x(-9), 60}, {x(-1), 60}, {x(-2), 92}, {x(-10), 92}, k.uniform),
                      quad({x(1), 60}, {x(9), 60}, {x(10), 92}, {x(2), 92}, k.uniform),
                      box(x(-12), 90, x(-1), 97, kInk),
                      box(x(1), 90, x(12), 97, kInk),
                      // torso and vest
                      quad({x(-13), 28}, {x(13), 28}, {x(11), 62}, {x(-11), 62}, k.uniform),
                      quad({x(-10), 30}, {x(10), 30}, {x(9), 56}, {x(-9), 56}, k.vest),
                      // arms
                      quad({x(-13), 29}, {x(-8), 31}, {x(-10), 55}, {x(-16), 53}, k.uniform),
                      quad({x(8), 31}, {x(13), 29}, {x(17), 46}, {x(12), 49}, k.uniform),
                      // head, helmet
                      box(cx - 6, 12, cx + 6, 27, kSkin),
                      quad({cx - 9, 13}, {cx - 6, 5}, {cx + 6, 5}, {cx + 9, 13}, k.helmet),
                      box(cx - 9.5f, 12, cx + 9.5f, 15, k.helmet),
                  });
    // The rifle across the chest.
    c.line(x(-15), 52, x(18), 36, kInk, 5);
    c.line(x(-14), 51.5f, x(18), 36.5f, kSteel, 2.6f);
    // A dark strip over the face, which is why it can't come before the silhouette.
    c.rect(cx - 4, 17, cx + 4, 19.5f, kInk, 1);
    // The straps stop at 8 units from the centre, inside the vest, whose half-width runs from 10
    // at the top to 9 at the bottom.
    for (float y : {36.0f, 44.0f}) c.line(x(-8), y, x(8), y, kInk, 1, 0.5f);
}

void soldierScout(const DrawArgs& a) { soldier(a, {kSand, {150, 128, 86}, kOliveDark, 0.9f}); }
void soldierRanger(const DrawArgs& a) { soldier(a, {kOlive, kOliveDark, {54, 66, 36}, 1.0f}); }
void soldierHeavy(const DrawArgs& a) { soldier(a, {kSteel, {46, 52, 62}, kInk, 1.25f}); }

// The glowing ring under the chosen soldier, 100 x 24.
void markerRing(const DrawArgs& a) {
    Canvas c(a, {100, 24});
    // The translucent layers add up towards the middle: about 0.25 at the rim, 1 - 0.75 * 0.65 =
    // 0.51 further in, and 0.8 where all three overlap.
    c.ellipse(50, 12, 48, 11, kGreen, 0.25f);
    c.ellipse(50, 12, 38, 8, kGreen, 0.35f);
    c.ellipse(50, 12, 26, 5.5f, {140, 236, 160}, 0.6f);
}

// The stand the weapon preview rests on, with the swipe hint at its sides; 100 x 72.
void padTurntable(const DrawArgs& a) {
    Canvas c(a, {100, 72});
    c.ellipse(50, 58, 40, 10, kInk, 0.9f);
    c.ellipse(50, 55, 38, 9, kSlate);
    c.ellipse(50, 54, 30, 6.5f, kSteel, 0.8f);
    for (float side : {-1.0f, 1.0f}) {
        const float x = 50 + side * 46;
        // The left arrow is not a plain mirror of the right one: mirroring reverses the direction
        // of the points, so they are listed the other way round to stay clockwise. The tips lie at
        // x = 2 and 98.
        c.poly(side > 0 ? std::initializer_list<glm::vec2>{{x - 4, 50}, {x + 2, 55}, {x - 4, 60}}
                        : std::initializer_list<glm::vec2>{{x + 4, 60}, {x - 2, 55}, {x + 4, 50}},
               kWhite, 0.5f);
    }
}

// ---- mission and mode cards: a frame stretched to the widget, an emblem fitted in it ----

void cardFrame(const Canvas& c, Rgb tone) {
    c.rect(0, 0, 100, 60, kInk, 3);
    c.gradient(1.2f, 1.2f, 98.8f, 58.8f, tone, kNavy);
    c.rect(1.2f, 1.2f, 98.8f, 6, tone, 0, 0.9f);
    for (float x0 : {3.0f, 97.0f})
        for (float y0 : {9.0f, 56.0f}) {
            // The signs point each bracket towards the middle: the corner at (97, 56) gets -6 and
            // -4, while the one at (3, 9) gets 6 and 4.
            const float dx = x0 < 50 ? 6.0f : -6.0f, dy = y0 < 30 ? 4.0f : -4.0f;
            c.line(x0, y0, x0 + dx, y0, kWhite, 0.6f, 0.7f);
            c.line(x0, y0, x0, y0 + dy, kWhite, 0.6f, 0.7f);
        }
}

// Built like the star on the coin, with centre, size and colour left to the caller. The notches
// lie at 0.42 of the radius, a little beyond the 0.38 of a star with straight crossing lines,
// which makes the arms fuller.
void star(const Canvas& c, float cx, float cy, float r, Rgb fill) {
    glm::vec2 inner[5], outer[5];
    for (int i = 0; i < 5; ++i) {
        const float t = -kPi / 2 + 2 * kPi * float(i) / 5;
        outer[i] = {cx + r * std::cos(t), cy + r * std::sin(t)};
        const float u = t + kPi / 5;
        inner[i] = {cx + 0.42f * r * std::cos(u), cy + 0.42f * r * std::sin(u)};
    }
    for (int i = 0; i < 5; ++i) c.poly({inner[(i + 4) % 5], outer[i], inner[i]}, fill);
    c.poly({inner[0], inner[1], inner[2], inner[3], inner[4]}, fill);
}

void cardElite(const DrawArgs& a) {
    Canvas c(a, {100, 60}, true);
    cardFrame(c, {150, 38, 40});
    // The frame may stretch with the widget, but the emblem must not, so it gets a fitted canvas
    // in the left third. The other two mode cards use the same area, which keeps their emblems
    // lined up.
    Canvas e = c.sub({4, 10}, {36, 56}, {40, 40});
    e.poly({{6, 4}, {34, 4}, {34, 22}, {20, 37}, {6, 22}}, kInk);
    e.poly({{8.5f, 6.5f}, {31.5f, 6.5f}, {31.5f, 21}, {20, 33.5f}, {8.5f, 21}}, {180, 52, 48});
    star(e, 20, 18, 9, kGold);
}

void cardRoyale(const DrawArgs& a) {
    Canvas c(a, {100, 60}, true);
    cardFrame(c, {118, 72, 170});
    Canvas e = c.sub({4, 10}, {36, 56}, {40, 40});
    e.rect(6, 26, 34, 33, kInk, 1);
    e.rect(7.5f, 27, 32.5f, 31.5f, kGold);
    // The spikes are 12 units wide and 12 apart, so neighbours meet at x = 14 and 26 without
    // covering each other.
    for (float x : {8.0f, 20.0f, 32.0f}) {
        e.poly({{x - 6, 27}, {x, 9}, {x + 6, 27}}, kInk);
        e.poly({{x - 4, 26.5f}, {x, 12.5f}, {x + 4, 26.5f}}, kGold);
        e.circle(x, 9.5f, 2.2f, kGoldDark);
    }
}

void cardCombat(const DrawArgs& a) {
    Canvas c(a, {100, 60}, true);
    cardFrame(c, {52, 112, 70});
    Canvas e = c.sub({4, 10}, {36, 56}, {40, 40});
    e.ring(20, 20, 13, kInk, 4.5f);
    e.ring(20, 20, 13, kWhite, 2);
    // The first row names std::array because the loop takes its element type from it; the bare
    // braces after it can't supply one. The four strokes stop 8 units from the centre and leave
    // room for the dot.
    for (auto [x0, y0, x1, y1] : {std::array<float, 4>{20, 2, 20, 12},
                                  {20, 28, 20, 38},
                                  {2, 20, 12, 20},
                                  {28, 20, 38, 20}}) {
        e.line(x0, y0, x1, y1, kInk, 4);
        e.line(x0, y0, x1, y1, kWhite, 2);
    }
    e.circle(20, 20, 2.4f, kRed);
}

// The level's mission card: a frame over the widget's own colour, with the header band.
void cardMission(const DrawArgs& a) {
    // Paints no background of its own, so the widget's pane shows through between the header and
    // the brackets.
    Canvas c(a, {100, 130}, true);
    c.rect(0, 0, 100, 9, kOrange, 0, 0.85f);
    c.line(0, 9, 100, 9, kInk, 0.8f);
    for (float y0 : {3.0f, 127.0f})
        for (float x0 : {3.0f, 97.0f}) {
            // Corner brackets, the top ones below the header band.
            const float dx = x0 < 50 ? 8.0f : -8.0f, dy = y0 < 60 ? 5.0f : -5.0f;
            // Moves the top brackets from 3 to 12, past the header that ends at 9. The bottom ones
            // stay at 127.
            const float y = y0 < 60 ? y0 + 9 : y0;
            c.line(x0, y, x0 + dx, y, kWhite, 0.5f, 0.6f);
            c.line(x0, y, x0, y + dy, kWhite, 0.5f, 0.6f);
        }
}

// ---- backgrounds, stretched to the screen: 160 x 90 ----

// Faint diagonal stripes across a 160 x 90 background, each cut at its edges.
void stripes(const Canvas& c, float a) {
    for (float x0 = -90; x0 < 160; x0 += 9) {
        // A stripe's points are (x0 + t, 90 - t), and t is limited so that x stays within 0 to 160
        // and y within 0 to 90. For x0 = -45, t runs from 45 to 90, giving a line from (0, 45) to
        // (45, 0); for x0 = 144 it stops at 16, at the point (160, 74).
        const float from = std::max(0.0f, -x0), to = std::min(90.0f, 160 - x0);
        c.line(x0 + from, 90 - from, x0 + to, 90 - to, kWhite, 0.25f, a);
    }
}

// `base` is the ground line that heights are measured up from. Smaller values lift the whole
// skyline, though the blocks still reach the bottom edge.
void skyline(const Canvas& c, Rgb tone, float base) {
    // Containers, a watch tower and a crane along the bottom edge.
    const float blocks[][3] = {{0, 14, 9},     {14, 30, 13}, {30, 42, 7},   {42, 60, 11},
                               {60, 70, 16},   {70, 92, 8},  {92, 108, 12}, {108, 122, 6},
                               {122, 140, 14}, {140, 160, 9}};
    // Each row holds left, right and height above `base`. A row starts where the one before it
    // ends, so there are no gaps from 0 to 160.
    for (const auto& b : blocks) c.rect(b[0], base - b[2], b[1], 90, tone);
    // The tower's foot at base - 16 rests on the block from 60 to 70, which is 16 high; a new
    // height there must be repeated here.
    c.rect(63, base - 30, 66, base - 16, tone);
    c.rect(59, base - 34, 70, base - 30, tone);
    // The crane stands in the same way on the block from 122 to 140, which is 14 high.
    c.line(128, base - 14, 132, base - 40, tone, 1.2f);
    c.line(120, base - 38, 150, base - 40, tone, 1.2f);
    c.line(146, base - 40, 146, base - 30, tone, 0.4f);
}

void bgMenu(const DrawArgs& a) {
    Canvas c(a, {160, 90}, true);
    c.gradient(0, 0, 160, 90, {30, 42, 66}, {12, 16, 26});
    stripes(c, 0.035f);
    // A circle's radius follows the smaller scale, so the glow stays round on a screen of another
    // shape. It lies under the skyline, which is painted next.
    c.circle(120, 26, 30, {70, 96, 140}, 0.12f);
    skyline(c, {14, 19, 30}, 84);
    // Covers the lower part of the blocks, which run down to 90, and so must come after skyline
    // with the same 84.
    c.gradient(0, 84, 160, 90, {16, 22, 34}, {8, 10, 16});
}

void bgLogin(const DrawArgs& a) {
    Canvas c(a, {160, 90}, true);
    c.gradient(0, 0, 160, 55, {26, 34, 62}, {196, 104, 56});
    // Starts with the colour the upper gradient ends on, so no seam shows at y = 55.
    c.gradient(0, 55, 160, 90, {196, 104, 56}, {60, 36, 30});
    c.circle(116, 58, 12, {252, 196, 110}, 0.85f);
    stripes(c, 0.03f);
    skyline(c, {24, 18, 22}, 78);
    c.rect(0, 78, 160, 90, {24, 18, 22});
    // A faint sight over the whole scene.
    Canvas s = c.sub({20, 10}, {140, 80}, {40, 40});
    s.ring(20, 20, 15, kWhite, 0.6f, 0.12f);
    s.line(20, 0, 20, 14, kWhite, 0.4f, 0.12f);
    s.line(20, 26, 20, 40, kWhite, 0.4f, 0.12f);
}

// ---- the game's logo, 300 x 90 ----

void logo(const DrawArgs& a) {
    Canvas c(a, {300, 90});
    c.circle(45, 45, 38, kInk);
    c.circle(45, 45, 34, {180, 52, 48});
    c.ring(45, 45, 24, kWhite, 4);
    // The strokes leave a gap of 15 units round the centre for the gold dot. As on the combat
    // card, the first row gives the loop its element type.
    for (auto [x0, y0, x1, y1] :
         {std::array<float, 4>{45, 8, 45, 30}, {45, 60, 45, 82}, {8, 45, 30, 45}, {60, 45, 82, 45}})
        c.line(x0, y0, x1, y1, kWhite, 4);
    c.circle(45, 45, 4, kGold);
    c.text("SQUAD", 92, 8, 300, 46, 40, kWhite);
    c.text("STRIKE", 92, 44, 300, 84, 40, kGold);
}

// ---- on-screen controls, 60 x 40: a white glyph on the control's own pane ----

void caption(const Canvas& c, std::string_view words) { c.text(words, 0, 29, 60, 40, 9, kWhite); }

void ctlFire(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    c.ring(30, 15, 10, kWhite, 2.2f);
    c.circle(30, 15, 3, kRed);
    // Quarter turns give four ticks, each from 6 to 14 units out, so they cross the ring at 10.
    for (float t = 0; t < 2 * kPi; t += kPi / 2)
        c.line(30 + 6 * std::cos(t), 15 + 6 * std::sin(t), 30 + 14 * std::cos(t),
               15 + 14 * std::sin(t), kWhite, 1.8f);
    caption(c, "Fire");
}
void ctlZoom(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    c.ring(27, 13, 9, kWhite, 2.4f);
    c.line(33.5f, 19.5f, 40, 26, kWhite, 3.2f);
    c.line(23, 13, 31, 13, kWhite, 1.8f);
    c.line(27, 9, 27, 17, kWhite, 1.8f);
    caption(c, "Zoom");
}
void ctlGun(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    c.line(16, 9, 40, 9, kWhite, 2.2f);
    c.poly({{40, 4}, {46, 9}, {40, 14}}, kWhite);
    c.line(20, 20, 44, 20, kWhite, 2.2f);
    // Points left; its points start at the lower right to keep the clockwise order.
    c.poly({{20, 25}, {14, 20}, {20, 15}}, kWhite);
    caption(c, "Gun");
}
void ctlPickUp(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    c.rect(18, 18, 42, 26, kWhite, 1.5f, 0.85f);
    c.line(30, 17, 30, 6, kWhite, 2.6f);
    c.poly({{24, 8}, {30, 1.5f}, {36, 8}}, kWhite);
    caption(c, "Pick up");
}
void ctlDrop(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    c.rect(18, 20, 42, 27, kWhite, 1.5f, 0.85f);
    c.line(30, 2, 30, 13, kWhite, 2.6f);
    c.poly({{36, 12}, {30, 18.5f}, {24, 12}}, kWhite);
    caption(c, "Drop");
}
void ctlJump(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    for (float y : {12.0f, 20.0f}) {
        // An open line through three points, as a filled polygon would close the chevron into a
        // triangle. The lower chevron's feet end at y = 25, clear of the caption.
        const ImVec2 v[] = {c.at(21, y + 5), c.at(30, y - 4), c.at(39, y + 5)};
        c.list().AddPolyline(v, 3, c.col(kWhite), 0, 2.6f * c.unit());
    }
    caption(c, "Jump");
}
void ctlMove(const DrawArgs& a) {
    // The one control with a square design and no caption; its entry in the table has an empty
    // text to match.
    Canvas c(a, {40, 40});
    c.ring(20, 20, 17, kWhite, 1.2f, 0.6f);
    c.circle(20, 20, 6.5f, kWhite, 0.5f);
    c.poly({{20, 1.5f}, {23.5f, 6}, {16.5f, 6}}, kWhite);
    c.poly({{20, 38.5f}, {16.5f, 34}, {23.5f, 34}}, kWhite);
    c.poly({{1.5f, 20}, {6, 16.5f}, {6, 23.5f}}, kWhite);
    c.poly({{38.5f, 20}, {34, 23.5f}, {34, 16.5f}}, kWhite);
}
void ctlReload(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    // Covers 306 degrees and leaves a gap of 54 centred on the top; the arrowhead sits at the
    // gap's right end, where the arc starts.
    c.arc(30, 14, 9, -kPi * 0.35f, kPi * 1.35f, kWhite, 2.4f);
    c.poly({{35.5f, 2}, {41, 9}, {33, 10.5f}}, kWhite);
    caption(c, "Reload");
}
void ctlRun(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    for (float x : {20.0f, 30.0f}) {
        const ImVec2 v[] = {c.at(x, 6), c.at(x + 9, 15), c.at(x, 24)};
        c.list().AddPolyline(v, 3, c.col(kWhite), 0, 2.8f * c.unit());
    }
    caption(c, "Run");
}
void ctlCrouch(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    const ImVec2 v[] = {c.at(21, 6), c.at(30, 15), c.at(39, 6)};
    c.list().AddPolyline(v, 3, c.col(kWhite), 0, 2.8f * c.unit());
    c.line(18, 23, 42, 23, kWhite, 2.6f);
    caption(c, "Crouch");
}
void ctlGrenade(const DrawArgs& a) {
    // Works on a copy so that just the icon's box shrinks; the caption below still needs the full
    // one.
    DrawArgs icon = a;
    // The upper 72 percent: in a box of 60 x 40 pixels the icon gets 28.8 of the height and ends
    // just above the caption's strip at 29.
    icon.box.max.y = a.box.min.y + (a.box.max.y - a.box.min.y) * 0.72f;
    iconGrenade(icon);
    caption(Canvas(a, {60, 40}), "Grenade");
}

// ---- pictures of the level's screen ----

void timeBomb(const DrawArgs& a) {
    Canvas c(a, {60, 40});
    silhouette(c, {box(4, 10, 56, 34, kRed), box(18, 6, 42, 10, kSteel)});
    c.rect(16, 15, 44, 29, kInk, 1.5f);
    // A fixed text: the clock doesn't count down. The table repeats it as the entry's text, so the
    // two have to change together.
    c.text("00:30", 16, 15, 44, 29, 10, kRed);
    c.line(4, 14, 2, 4, kGold, 1.2f);
    c.line(56, 14, 58, 4, kGreen, 1.2f);
}

// The coins a kill drops, in one, two or three stacks.
void rewardStack(const DrawArgs& a, int stacks) {
    Canvas c(a, {60, 40});
    for (int s = 0; s < stacks; ++s) {
        // Centres the row on x = 30: one stack stands at 30, two at 22 and 38, three at 14, 30 and
        // 46. Coins are 16 wide, so neighbouring stacks just touch.
        const float x = 30 + (float(s) - float(stacks - 1) / 2) * 16;
        // Each stack has one coin more than the stack to its left: three, four and five. They are
        // painted from the bottom up, so every coin overlaps the one under it.
        for (int k = 0; k < 3 + s; ++k) {
            const float y = 32 - float(k) * 5;
            c.ellipse(x, y, 8, 3.5f, kInk);
            c.ellipse(x, y - 0.6f, 7, 2.8f, kGold);
        }
    }
}
void reward1(const DrawArgs& a) { rewardStack(a, 1); }
void reward2(const DrawArgs& a) { rewardStack(a, 2); }
void reward3(const DrawArgs& a) { rewardStack(a, 3); }

// A bounty on a target: a coin under a sight.
void bounty(const DrawArgs& a, Rgb ringTone) {
    Canvas c(a, {60, 40});
    // The 28-unit square holds a 40-unit design, so the ring's radius of 18 becomes 12.6 here,
    // centred on (30, 18).
    c.sub({16, 4}, {44, 32}, {40, 40}).ring(20, 20, 18, ringTone, 3);
    const ImVec2 from = c.at(22, 10), to = c.at(38, 26);
    // iconCoin builds its own Canvas and so needs a box in pixels, not in design units. The box
    // from (22, 10) to (38, 26) shares the ring's centre.
    iconCoin({a.list, a.fonts, {{from.x, from.y}, {to.x, to.y}}, a.tint, a.time});
}
void bounty1(const DrawArgs& a) { bounty(a, kWhite); }
void bounty2(const DrawArgs& a) { bounty(a, kRed); }

// The briefing's backdrop: a dark folder with its tab and rules.
void briefing(const DrawArgs& a) {
    Canvas c(a, {190, 105}, true);
    c.rect(0, 0, 190, 105, kNavy, 3, 0.94f);
    c.rect(0, 0, 190, 8, kOliveDark, 0, 0.9f);
    // The tab goes over the green band at the same height, so it must follow it.
    c.rect(6, 0, 60, 8, kSand, 2, 0.9f);
    for (float y = 24; y < 100; y += 10) c.line(10, y, 180, y, kWhite, 0.3f, 0.08f);
}

// The hit flash: the edges of the screen run red.
void blood(const DrawArgs& a) {
    Canvas c(a, {160, 90}, true);
    const Rgb red{150, 0, 0};
    // Both ends are the same red and differ just in opacity, so the fade keeps its hue all the way
    // to nothing.
    const ImU32 clear = c.col(red, 0), dark = c.col(red, 0.7f);
    // Colours go clockwise from the top left, so this strip is dark on its left and clear on its
    // right. The four strips overlap in the corners, where two layers of 0.7 add up to about 0.91.
    c.list().AddRectFilledMultiColor(c.at(0, 0), c.at(30, 90), dark, clear, clear, dark);
    c.list().AddRectFilledMultiColor(c.at(130, 0), c.at(160, 90), clear, dark, dark, clear);
    c.list().AddRectFilledMultiColor(c.at(0, 0), c.at(160, 18), dark, dark, clear, clear);
    c.list().AddRectFilledMultiColor(c.at(0, 72), c.at(160, 90), clear, clear, dark, dark);
}

// A plain panel dressed with a rule along its top.
void panel(const DrawArgs& a) {
    // Draws just the rule; the body of the panel is left to the pane asked for in its entry.
    Canvas c(a, {100, 75}, true);
    c.rect(0, 0, 100, 4, kWhite, 0, 0.25f);
}

}  // namespace

// The table is built on the first call and never changed, so references and pointers into it stay
// valid until the program ends.
const std::vector<Entry>& all() {
    using B = Backing;
    // The text in the third place repeats the words the picture itself draws and is empty when it
    // draws none; keep the two in step. "lock" and "badge.locked" share one function.
    static const std::vector<Entry> entries = {
        {"gun.ak47", B::None, "", gunAk47},
        {"gun.machinegun", B::None, "", gunMachineGun},
        {"gun.pistol", B::None, "", gunPistol},
        {"gun.m416", B::None, "", gunM416},
        {"gun.mp5", B::None, "", gunMp5},
        {"gun.sniper", B::None, "", gunSniper},
        {"icon.coin", B::None, "", iconCoin},
        {"icon.grenade", B::None, "", iconGrenade},
        {"icon.health", B::None, "", iconHealth},
        {"badge.locked", B::None, "", badgeLocked},
        {"badge.unlocked", B::None, "", badgeUnlocked},
        {"badge.equipped", B::None, "", badgeEquipped},
        {"lock", B::None, "", badgeLocked},
        {"chest.closed", B::None, "", chestClosed},
        {"chest.open", B::None, "", chestOpen},
        {"soldier.scout", B::None, "", soldierScout},
        {"soldier.ranger", B::None, "", soldierRanger},
        {"soldier.heavy", B::None, "", soldierHeavy},
        {"marker.ring", B::None, "", markerRing},
        {"pad.turntable", B::None, "", padTurntable},
        {"card.elite", B::None, "", cardElite},
        {"card.royale", B::None, "", cardRoyale},
        {"card.combat", B::None, "", cardCombat},
        {"mission_panel", B::Pane, "", cardMission},
        {"bg.menu", B::None, "", bgMenu},
        {"bg.login", B::None, "", bgLogin},
        {"logo", B::None, "SQUAD STRIKE", logo},
        // The on-screen controls, by the captions the control editor gives them too.
        {"Fire", B::Pane, "Fire", ctlFire},
        {"Zoom", B::Pane, "Zoom", ctlZoom},
        {"Gun", B::Pane, "Gun", ctlGun},
        {"Pick up", B::Pane, "Pick up", ctlPickUp},
        {"Drop", B::Pane, "Drop", ctlDrop},
        {"Jump", B::Pane, "Jump", ctlJump},
        {"Move", B::Pane, "", ctlMove},
        {"Reload", B::Pane, "Reload", ctlReload},
        {"Run", B::Pane, "Run", ctlRun},
        {"Crouch", B::Pane, "Crouch", ctlCrouch},
        {"Grenade", B::Pane, "Grenade", ctlGrenade},
        {"time_bomb", B::None, "00:30", timeBomb},
        {"reward1", B::None, "", reward1},
        {"reward2", B::None, "", reward2},
        {"reward3", B::None, "", reward3},
        {"bounty1", B::None, "", bounty1},
        {"bounty2", B::None, "", bounty2},
        {"briefing", B::None, "", briefing},
        {"blood", B::None, "", blood},
        {"panel", B::Pane, "", panel},
    };
    return entries;
}

// Compares the whole id, case included, so "Fire" is found and "fire" is not. Unknown ids give
// null, which callers must check. If two entries shared an id, the first would win.
const Entry* find(std::string_view id) {
    for (const Entry& e : all())
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace frontend::art
