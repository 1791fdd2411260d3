#pragma once
// Pointer routing: which object a press or a drag at a screen point reaches, and handing the
// queued presses and drags to their targets at the frame's input step.
#include <glm/glm.hpp>
#include <vector>

#include "platform/engine/handle.h"

namespace engine {

struct ScreenFit;

class GameObject;
class Input;
class World;

// A pointer event waiting for the next frame's input step.
struct QueuedPointerEvent {
    // Down and Up bracket a pointer's hold on its target; a click comes before the Up.
    enum class Kind { Click, BeginDrag, Drag, EndDrag, Down, Up };
    Kind kind;
    Handle<GameObject> target;
    glm::vec2 position{0.0f};
};

class PointerRouter {
  public:
    void queue(QueuedPointerEvent event) { queue_.push_back(std::move(event)); }
    // Hands every queued event to its target's buttons, toggles and drag handlers, unless an
    // event dispatcher of the world is switched off.
    void deliver(World& world);

    // The top shown object among `objects` (in scene order) that takes a press or a drag at
    // `screen` (a point of `fit`'s screen), or nullptr when none does or a widget in front
    // blocks the point.
    static GameObject* hitTest(const std::vector<GameObject*>& objects, glm::vec2 screen,
                               const ScreenFit& fit);

  private:
    static void deliverOne(World& world, const QueuedPointerEvent& event);
    std::vector<QueuedPointerEvent> queue_;
};

}  // namespace engine
