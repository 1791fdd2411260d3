// The reference screen placed in windows of any shape, clear of a phone's notch, rounded corners
// and home bar, and the page's insets turned into the window's pixels.
#include "frontend/window/screen_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using frontend::ScreenMapping;

struct Corners {
    glm::vec2 min, max;
};

Corners shownAt(const ScreenMapping& map, const engine::ScreenRect& rect, engine::Anchor anchor) {
    const frontend::WindowBox box = map.box(rect, anchor);
    return {box.min, box.max};
}

// A control in each corner of the reference screen (10 pixels from both its edges), placed in a
// window with insets: each keeps its 10 reference pixels from the insets of its corner, and the
// reference screen fits inside the safe area whole, so controls of facing edges never come
// closer than they are on the reference screen.
TEST(ScreenMapping, ControlsKeepClearOfTheInsetsAndTheSafeAreaHoldsTheWholeLayout) {
    const engine::Anchor bottomLeft{0, 0}, topRight{1, 1};
    const engine::ScreenRect atBottomLeft{10, 10, 100, 100}, atTopRight{1170, 610, 100, 100};
    struct Case {
        const char* name;
        glm::vec2 window;
        frontend::SafeArea insets;
        float scale;
    };
    const Case cases[] = {
        {"20:9 phone, notch at the left, home bar", {800, 360}, {44, 0, 0, 21}, 339.0f / 720},
        {"20:9 phone, notch and rounded corners", {2400, 1080}, {132, 132, 0, 63}, 1017.0f / 720},
        {"16:9 with a notch: the width decides", {1280, 720}, {80, 80, 0, 0}, 1120.0f / 1280},
        {"4:3 tablet, home bar", {1024, 768}, {0, 0, 24, 20}, 1024.0f / 1280},
        {"no insets", {1600, 720}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenMapping map(c.window.x, c.window.y, c.insets);
        EXPECT_NEAR(map.scale(), c.scale, 1e-5f);
        const float s = map.scale();
        const Corners bl = shownAt(map, atBottomLeft, bottomLeft);
        const Corners tr = shownAt(map, atTopRight, topRight);
        EXPECT_NEAR(bl.min.x, c.insets.left + 10 * s, 0.01f);
        EXPECT_NEAR(c.window.y - bl.max.y, c.insets.bottom + 10 * s, 0.01f);
        EXPECT_NEAR(c.window.x - tr.max.x, c.insets.right + 10 * s, 0.01f);
        EXPECT_NEAR(tr.min.y, c.insets.top + 10 * s, 0.01f);
        // As far apart as on the reference screen at least.
        EXPECT_GE(tr.min.x - bl.max.x, 1060 * s - 0.01f);
        EXPECT_GE(bl.min.y - tr.max.y, 500 * s - 0.01f);
        // A press where a control shows comes back in the screen's pixels it shows at.
        const glm::vec2 middle = (bl.min + bl.max) / 2.0f;
        const glm::vec2 back = map.toScreen(middle);
        const glm::vec2 shift = map.fit().shift(bottomLeft);
        EXPECT_NEAR(back.x - shift.x, 60, 0.01f);
        EXPECT_NEAR(back.y - shift.y, 60, 0.01f);
    }
}

// Insets that make no sense (below 0, no number, wider than the window) never push the layout
// off the window or shrink it to nothing.
TEST(ScreenMapping, BogusInsetsAreTamed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ScreenMapping plain(1600, 720);
    const ScreenMapping negative(1600, 720, {-30, nan, -1, std::numeric_limits<float>::infinity()});
    EXPECT_EQ(negative.scale(), plain.scale());
    EXPECT_EQ(negative.fit().left, 0);
    EXPECT_EQ(negative.fit().right, 0);
    EXPECT_EQ(negative.fit().top, 0);
    EXPECT_EQ(negative.fit().bottom, 0);

    // Two facing insets as wide as the window: cut down to half of it together, in proportion.
    const ScreenMapping huge(1600, 720, {1200, 400, 0, 0});
    EXPECT_NEAR(huge.fit().left * huge.scale(), 600, 0.01f);
    EXPECT_NEAR(huge.fit().right * huge.scale(), 200, 0.01f);
    EXPECT_NEAR(huge.scale(), 800.0f / 1280, 1e-5f);
    const frontend::WindowBox box = huge.box({0, 0, 1280, 720}, {1, 0});
    EXPECT_GE(box.min.x, 0);
    EXPECT_LE(box.max.x, 1600 + 0.01f);
}

// The page reports its insets in CSS pixels; the window may count more pixels to a CSS pixel
// (a canvas sized in device pixels) or the same.
TEST(PageInsets, BecomeTheWindowsPixels) {
    struct Case {
        const char* name;
        frontend::SafeArea page;
        glm::vec2 pageSize, windowSize;
        frontend::SafeArea window;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"same pixels", {44, 0, 0, 21}, {800, 360}, {800, 360}, {44, 0, 0, 21}},
        {"three window pixels to one",
         {44, 10, 5, 21},
         {800, 360},
         {2400, 1080},
         {132, 30, 15, 63}},
        {"bogus values count as none", {-4, nan, 0, 8}, {800, 360}, {800, 360}, {0, 0, 0, 8}},
        {"a page of no size yet", {44, 0, 0, 21}, {0, 0}, {800, 360}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frontend::pageInsetsInWindow(c.page, c.pageSize, c.windowSize), c.window);
    }
}

}  // namespace
