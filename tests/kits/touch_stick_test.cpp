/*
 * Drags a pointer over a 220 by 220 pad and reads the walk axes back. StickWorld adds the pad to
 * KitWorld, and drag() queues one event and steps one frame to deliver it. The axes keep their
 * value between events and return to 0 on release or hiding.
 */
#include "kits/touch_stick.h"

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/ui/widgets.h"

namespace {

using Kind = engine::QueuedPointerEvent::Kind;

struct StickWorld : KitWorld {
    engine::GameObject* pad = nullptr;
    StickWorld() {
        pad = &world.createObject("Movement");
        pad->transform().setPosition({170, 130, 0});
        pad->addComponent<engine::Image>().size = {220, 220};
        pad->addComponent<kits::TouchStick>();
        world.frame(1.0f / 60);
    }
    void drag(Kind kind, glm::vec2 at) {
        world.queuePointer({kind, pad->handle(), at});
        world.frame(1.0f / 60);
    }
    float axis(const char* name) { return world.input().getAxis(name); }
};

}  // namespace

TEST(TouchStick, DragInsideThePadHoldsTheWalkAxesUntilLetGo) {
    StickWorld s;
    EXPECT_EQ(s.world.hitTest({170, 130}), s.pad);
    s.drag(Kind::BeginDrag, {170, 130});
    // The pad reaches 110 from its centre, so the offset (55, 110) reads as 55/110 = 0.5 and
    // 110/110 = 1.
    s.drag(Kind::Drag, {170 + 55, 130 + 110});  // half right, full forward
    EXPECT_FLOAT_EQ(s.axis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(s.axis("Vertical"), 1.0f);

    glm::vec3 start = s.player->transform().position();
    for (int i = 0; i < 30; ++i) s.world.frame(1.0f / 60);
    glm::vec3 moved = s.player->transform().position() - start;
    EXPECT_GT(glm::length(glm::vec2(moved.x, moved.z)), 0.5f);  // the player walked

    s.drag(Kind::Drag, {170 - 500, 130});  // beyond the pad's edge: full speed, not more
    EXPECT_FLOAT_EQ(s.axis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(s.axis("Vertical"), 0.0f);
    s.drag(Kind::EndDrag, {170 - 500, 130});
    EXPECT_FLOAT_EQ(s.axis("Horizontal"), 0.0f);

    // No BeginDrag comes first, yet the stick takes the drag up.
    s.drag(Kind::Drag, {170, 240});
    EXPECT_FLOAT_EQ(s.axis("Vertical"), 1.0f);
    // The axis is read without another frame, so hiding must release it immediately.
    s.pad->setActive(false);  // a hidden stick lets go
    EXPECT_FLOAT_EQ(s.axis("Vertical"), 0.0f);
}
