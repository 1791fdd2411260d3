/*
 * Drives a headless world with queued clicks, key presses and hit tests, and checks what widgets,
 * input, the browser and the clock answer. Clicks and keys wait in the world until a frame runs,
 * so a test steps the world before looking at their effect. Rectangles and hit tests need no frame
 * and follow the objects as they stand.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"
#include "world_fixture.h"

using namespace engine;

namespace {
// The handler keeps the pointer, so the counter must live as long as the button can still be
// clicked.
Button& makeButton(World& w, const char* name, glm::vec2 at, int* presses) {
    GameObject& o = w.createObject(name);
    o.transform().setPosition({at.x, at.y, 0});
    auto& b = o.addComponent<Button>();
    b.size = {100, 40};
    b.onClick.add([presses] { ++*presses; });
    return b;
}
}  // namespace

TEST(Widgets, ClicksReachInteractableButtonsUnlessTheDispatcherIsOff) {
    HeadlessWorld h;
    int presses = 0;
    Button& b = makeButton(h.world, "ok", {200, 100}, &presses);
    auto& events = h.world.createObject("EventSystem").addComponent<EventSystem>();
    // The button is 100 by 40 around (200, 100), so it spans x 150 to 250 and y 80 to 120, and
    // this point lies inside.
    GameObject* hit = h.world.hitTest({220, 110});
    ASSERT_EQ(hit, &b.gameObject());
    EXPECT_EQ(h.world.hitTest({400, 400}), nullptr);

    // The event names the button by handle, so the presses below are decided by the button and
    // dispatcher states, not by where the pointer is.
    auto click = [&] {
        h.world.queuePointer(
            {QueuedPointerEvent::Kind::Click, b.gameObject().handle(), {200, 100}});
        h.frames(1);
    };
    click();
    EXPECT_EQ(presses, 1);
    b.interactable = false;
    click();
    EXPECT_EQ(presses, 1);
    b.interactable = true;
    events.setEnabled(false);
    click();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(h.log.contains("touch input is switched off"));
    events.setEnabled(true);
    click();
    EXPECT_EQ(presses, 2);
}

TEST(Widgets, RectFollowsTheObjectAndItsParentsScale) {
    HeadlessWorld h;
    GameObject& bg = h.world.createObject("bg");
    bg.transform().setPosition({640, 360, 0});
    bg.transform().localScale = {1, 0.5f, 1};
    GameObject& txt = h.world.createObject("msgTxt", &bg);
    auto& t = txt.addComponent<Text>();
    t.size = {200, 40};
    // The parent's scale halves the height to 20 and leaves the width at 200. Around (640, 360)
    // that gives x = 640 - 100 = 540 and y = 360 - 10 = 350.
    ScreenRect r = t.rect();
    EXPECT_FLOAT_EQ(r.x, 540);
    EXPECT_FLOAT_EQ(r.h, 20);
    EXPECT_FLOAT_EQ(r.y, 350);
}

TEST(Input, AKeyGoesDownInTheNextFrameOnlyAndAxesHold) {
    HeadlessWorld h;
    h.world.input().pressKey("escape");
    EXPECT_FALSE(h.world.input().getKeyDown("escape"));
    h.frames(1);
    EXPECT_TRUE(h.world.input().getKeyDown("escape"));
    h.frames(1);
    EXPECT_FALSE(h.world.input().getKeyDown("escape"));
    // One pressKey is a whole tap: by the second frame the key is no longer held either.
    EXPECT_FALSE(h.world.input().getKey("escape"));
    h.world.input().setAxis("Mouse X", 0.5f);
    h.frames(3);
    EXPECT_FLOAT_EQ(h.world.input().getAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(h.world.input().getAxis("Vertical"), 0.0f);
}

TEST(Services, BrowserOpensOnlyWebAddressesAndClocksCountLocalTicks) {
    HeadlessWorld h;
    // The cast is unchecked and relies on the test services bringing a RecordingBrowser.
    auto& browser = static_cast<RecordingBrowser&>(*h.world.services().browser);
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/pay?id=1", true},
        {"http://127.0.0.1:8443/x", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://a b", false},
        {"", false},
    };
    for (auto [url, ok] : cases) EXPECT_EQ(browser.open(url), ok) << url;
    EXPECT_EQ(browser.opened.size(), 3u);

    setenv("TZ", "UTC", 1);
    tzset();
    SetWallClock clock(0);
    EXPECT_EQ(clock.localTicks(), 621355968000000000LL);  // 1970-01-01 in ticks since year 1
    // POSIX counts offsets westward, hence the minus for a zone in the east. A tick is 100 ns, so
    // the two hours add 72000000000. The C library rereads TZ at tzset.
    setenv("TZ", "UTC-2", 1);                             // two hours east of UTC
    tzset();
    EXPECT_EQ(clock.localTicks(), 621355968000000000LL + 2LL * 3600 * 10000000);
    unsetenv("TZ");
    tzset();
}

TEST(Widgets, APanelInFrontKeepsPressesFromButtonsBehindIt) {
    HeadlessWorld h;
    int presses = 0;
    Button& behind = makeButton(h.world, "play", {200, 100}, &presses);
    // An icon inside the button passes its presses to the button.
    GameObject& icon = h.world.createObject("icon", &behind.gameObject());
    icon.addComponent<Image>().size = {20, 20};
    EXPECT_EQ(h.world.hitTest({200, 100}), &behind.gameObject());

    GameObject& panel = h.world.createObject("consent");
    panel.transform().setPosition({640, 360, 0});
    // Centred on (640, 360), this covers x 0 to 1280 and y 0 to 720, the "play" button included.
    panel.addComponent<Image>().size = {1280, 720};
    GameObject& accept = h.world.createObject("accept", &panel);
    accept.transform().setPosition({640, 100, 0});
    accept.addComponent<Button>().size = {100, 40};
    // The image stops the press but has no button to give it to, so the answer is nothing rather
    // than the button behind.
    EXPECT_EQ(h.world.hitTest({200, 100}), nullptr);
    EXPECT_EQ(h.world.hitTest({640, 100}), &accept);
    panel.setActive(false);
    EXPECT_EQ(h.world.hitTest({200, 100}), &behind.gameObject());
}
