#pragma once
// The on-screen movement stick: dragging inside its pad walks the player, like the keyboard's
// WASD. The further from the pad's centre, the faster, up to full speed at its edge.
#include "platform/engine/component.h"
#include "platform/ui/input.h"

namespace kits {

class TouchStick : public engine::Component, public engine::DragHandler {
  public:
    void onDrag(const engine::PointerEvent& event) override;
    void onEndDrag(const engine::PointerEvent& event) override;
    // A stick taken off the screen lets go, so the player does not walk on by itself.
    void onDisable() override;

  private:
    void hold(float horizontal, float vertical);
};

}  // namespace kits
