/*
 * Turns the drag position into the two movement axes, which keep their value until set again;
 * hence the zeros when a drag ends.
 */
#include "kits/touch_stick.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace kits {

void TouchStick::onDrag(const engine::PointerEvent& event) {
    auto* pad = gameObject().getComponent<engine::Widget>();
    if (!pad) return;
    engine::ScreenRect r = pad->rect();
    if (r.w <= 0 || r.h <= 0) return;
    glm::vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    // On a pad 200 wide, 50 right of centre gives 0.5; 150 gives 1.5, which is clamped to 1.
    glm::vec2 offset = (event.position - centre) / glm::vec2(r.w / 2, r.h / 2);
    hold(std::clamp(offset.x, -1.0f, 1.0f), std::clamp(offset.y, -1.0f, 1.0f));
}

void TouchStick::onEndDrag(const engine::PointerEvent&) { hold(0, 0); }

void TouchStick::onDisable() { hold(0, 0); }

void TouchStick::hold(float horizontal, float vertical) {
    world().input().setAxis("Horizontal", horizontal);
    world().input().setAxis("Vertical", vertical);
}

}  // namespace kits
