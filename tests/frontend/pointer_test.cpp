/*
 * Sends mouse and finger events to a game window and checks what the world makes of them: a click,
 * a drag on a control or a turn of the view. Widgets are placed on the 1280 by 720 reference
 * screen, whose y runs up, and at() turns such a point into window pixels, whose y runs down.
 * Events are sent first, and frames() then lets the world act on them, so the results are read
 * after it. Where a press starts and how far it moves decide what it becomes.
 */
#include <gtest/gtest.h>

#include "platform/ui/input.h"
#include "support/case_name.h"
#include "window_fixture.h"

using namespace engine;

namespace {

using test_support::PrintTo;

const glm::vec4 kGreen{0, 1, 0, 1};

// One window size and one kind of pointer. At 640 by 360 each reference length is halved; at 800
// by 600 the scale is 0.625, so the game fills 800 by 450 and 150 rows are left over, which the
// mapping of a touch has to allow for.
struct WindowCase {
    const char* name;
    int width, height;
    bool finger;
};

class ClickThroughWindow : public WindowTest, public ::testing::WithParamInterface<WindowCase> {};

// A press on a button, made through the window's own events, changes what the window shows.
TEST_P(ClickThroughWindow, ButtonShowsPanel) {
    const WindowCase& c = GetParam();
    open(c.width, c.height);
    Button& openButton = button(world, "openButton", {300, 600}, {240, 90});
    Image& panel = image(world, "panel", {900, 300}, {400, 300}, kGreen);
    // Hidden at first, so that green at its centre can only come from the button's listener.
    panel.gameObject().setActive(false);
    openButton.onClick.add([&] { panel.gameObject().setActive(true); });
    frames(2);
    const glm::vec2 panelCentre = at({900, 300});
    ASSERT_FALSE(looksLike(picture().at(panelCentre), kGreen));

    if (c.finger)
        tap(at({300, 600}));
    else
        click(at({300, 600}));
    frames(1);

    EXPECT_TRUE(panel.gameObject().activeSelf());
    // The picture has the window's own size, unused rows included, so a point from at() indexes it
    // directly.
    Picture after = picture();
    EXPECT_EQ(after.width, c.width);
    EXPECT_EQ(after.height, c.height);
    EXPECT_TRUE(looksLike(after.at(panelCentre), kGreen));
}

INSTANTIATE_TEST_SUITE_P(Windows, ClickThroughWindow,
                         ::testing::Values(WindowCase{"mouse_half_size", 640, 360, false},
                                           WindowCase{"finger_letterboxed", 800, 600, true},
                                           WindowCase{"mouse_reference", 1280, 720, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One press on the button's centre, let go at the release point, with the number of clicks it must
// give.
struct ClickCase {
    const char* name;
    bool interactable;
    glm::vec2 release;  // reference screen
    int clicks;
};

class ClickRules : public WindowTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickRules, PressAndReleaseOnAnInteractableButton) {
    const ClickCase& c = GetParam();
    open();
    // Covers 540 to 740 across and 320 to 400 up: a release at (650, 370) is still on it, one at
    // (1000, 100) is not.
    Button& b = button(world, "okButton", {640, 360}, {200, 80});
    b.interactable = c.interactable;
    int clicks = 0;
    b.onClick.add([&] { ++clicks; });
    frames(1);
    mouseButton(SDL_MOUSEBUTTONDOWN, at({640, 360}));
    mouseMove(at(c.release), {0, 0});
    mouseButton(SDL_MOUSEBUTTONUP, at(c.release));
    frames(2);
    EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickRules,
                         ::testing::Values(ClickCase{"released_on_it", true, {650, 370}, 1},
                                           ClickCase{"not_interactable", false, {640, 360}, 0},
                                           ClickCase{"released_elsewhere", true, {1000, 100}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes down each drag callback in the order it arrives, with the pointer's position. The list
// belongs to the test and must exist for as long as frames run.
struct DragRecorder : Component, DragHandler {
    std::vector<std::pair<std::string, glm::vec2>>* seen;
    explicit DragRecorder(std::vector<std::pair<std::string, glm::vec2>>* s) : seen(s) {}
    void onBeginDrag(const PointerEvent& e) override { seen->push_back({"begin", e.position}); }
    void onDrag(const PointerEvent& e) override { seen->push_back({"drag", e.position}); }
    void onEndDrag(const PointerEvent& e) override { seen->push_back({"end", e.position}); }
};

using DragTest = WindowTest;

TEST_F(DragTest, MovementsOfAFrameBecomeOneDragInScreenPixels) {
    open();  // half the reference size: window pixels are two screen pixels
    std::vector<std::pair<std::string, glm::vec2>> seen;
    image(world, "stick", {400, 200}, {120, 120}, kGreen)
        .gameObject()
        .addComponent<DragRecorder>(&seen);
    frames(1);

    glm::vec2 start = at({400, 200});
    mouseButton(SDL_MOUSEBUTTONDOWN, start);
    mouseMove(start + glm::vec2(10, 0), {10, 0});
    // The second argument is the step since the previous event, not the whole way: 10 and then 40
    // make the 50 across.
    mouseMove(start + glm::vec2(50, -20), {40, -20});
    frames(1);
    // (50, -20) in the window is (100, 40) on the screen, doubled and with y turned over: 400 +
    // 100 and 200 + 40.
    EXPECT_EQ(world.input().pointerPosition(), glm::vec2(500, 240));
    mouseButton(SDL_MOUSEBUTTONUP, start + glm::vec2(50, -20));
    frames(1);

    // Two motions in one frame give a single drag at the last position, while the begin keeps the
    // point of the press.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("begin"), glm::vec2(400, 200)));
    EXPECT_EQ(seen[1], std::make_pair(std::string("drag"), glm::vec2(500, 240)));
    EXPECT_EQ(seen[2], std::make_pair(std::string("end"), glm::vec2(500, 240)));
    // Dragging a control does not turn the view.
    EXPECT_EQ(world.input().getAxis("Mouse X"), 0.0f);
}

TEST_F(DragTest, AShortPressOnADraggableButtonIsAClick) {
    open();
    std::vector<std::pair<std::string, glm::vec2>> seen;
    Button& fire = button(world, "Fire", {1100, 150}, {100, 100});
    fire.gameObject().addComponent<DragRecorder>(&seen);
    int clicks = 0;
    fire.onClick.add([&] { ++clicks; });
    frames(1);
    finger(SDL_FINGERDOWN, at({1100, 150}));
    // At half size this is a step of (4, 2) screen pixels, small enough for the press to stay a
    // click.
    finger(SDL_FINGERMOTION, at({1100, 150}) + glm::vec2(2, 1), {2, 1});
    finger(SDL_FINGERUP, at({1100, 150}) + glm::vec2(2, 1));
    frames(1);
    EXPECT_EQ(clicks, 1);
    // Not even a begin is reported, so a draggable button never gets both a drag and a click from
    // this press.
    EXPECT_TRUE(seen.empty());
}

using LookTest = WindowTest;

TEST_F(LookTest, ASwipeOverNothingTurnsMouseXForOneFrame) {
    open();
    // Spans 50 to 150 across and 70 to 130 up, so the press at (640, 360) misses it and is free to
    // turn the view.
    button(world, "menuButton", {100, 100}, {100, 60});
    frames(1);
    glm::vec2 p = at({640, 360});
    mouseButton(SDL_MOUSEBUTTONDOWN, p);
    mouseMove(p + glm::vec2(20, 0), {20, 0});  // 40 screen pixels
    frames(1);
    // 40 screen pixels at 0.1 a pixel.
    EXPECT_FLOAT_EQ(world.input().getAxis("Mouse X"), 4.0f);
    // The button is still held but nothing moves: the axis is the movement of one frame, not a
    // running sum.
    frames(1);
    EXPECT_EQ(world.input().getAxis("Mouse X"), 0.0f);

    // Moving the mouse without a button held does not look around.
    mouseButton(SDL_MOUSEBUTTONUP, p + glm::vec2(20, 0));
    mouseMove(p, {-20, 0});
    frames(1);
    EXPECT_EQ(world.input().getAxis("Mouse X"), 0.0f);
}

}  // namespace
