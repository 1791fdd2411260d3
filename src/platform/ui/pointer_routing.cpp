#include "platform/ui/pointer_routing.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace engine {

void PointerRouter::deliver(World& world) {
    if (queue_.empty()) return;
    auto events = std::move(queue_);
    queue_.clear();
    for (const auto& e : events) deliverOne(world, e);
}

void PointerRouter::deliverOne(World& world, const QueuedPointerEvent& e) {
    GameObject* target = e.target.get();
    // Letting go always arrives, even at a hidden or blocked button: a held key must come up.
    if (target && e.kind == QueuedPointerEvent::Kind::Up) {
        if (auto* b = target->getComponent<Button>()) b->pointerUp();
        return;
    }
    if (!target || !target->activeInHierarchy()) return;
    if (EventSystem::inputBlocked(world)) {
        // The press that follows says it once.
        if (e.kind == QueuedPointerEvent::Kind::Down) return;
        Log::info("touch input is switched off: input to \"" + target->name + "\" dropped");
        return;
    }
    // The target works on the reference screen its layout gives: the pointer comes to it there.
    glm::vec2 position = e.position;
    if (auto* w = target->getComponent<Widget>())
        position -= world.input().screenFit().shift(w->anchor);
    world.input().setPointer(position);
    auto comps = target->components();
    for (auto& c : comps) {
        if (c->destroyed()) continue;
        if (e.kind == QueuedPointerEvent::Kind::Down) {
            if (auto* b = dynamic_cast<Button*>(c.get())) b->pointerDown();
        } else if (e.kind == QueuedPointerEvent::Kind::Click) {
            if (auto* b = dynamic_cast<Button*>(c.get()))
                guarded(*c, "onClick", [&] { b->press(); });
            else if (auto* t = dynamic_cast<Toggle*>(c.get()))
                guarded(*c, "onValueChanged", [&] {
                    if (t->interactable) t->setIsOn(!t->isOn);
                });
        } else if (auto* d = dynamic_cast<DragHandler*>(c.get())) {
            PointerEvent pe{position, {0, 0}};
            switch (e.kind) {
                case QueuedPointerEvent::Kind::BeginDrag:
                    guarded(*c, "onBeginDrag", [&] { d->onBeginDrag(pe); });
                    break;
                case QueuedPointerEvent::Kind::Drag:
                    guarded(*c, "onDrag", [&] { d->onDrag(pe); });
                    break;
                case QueuedPointerEvent::Kind::EndDrag:
                    guarded(*c, "onEndDrag", [&] { d->onEndDrag(pe); });
                    break;
                default:
                    break;
            }
        }
    }
}

namespace {
bool takesPointer(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Toggle*>(c.get()) ||
            dynamic_cast<InputField*>(c.get()) || dynamic_cast<DragHandler*>(c.get()))
            return true;
    }
    return false;
}

// A widget that catches the pointer at `screen`: one that takes input, or one that blocks it.
bool catches(const GameObject& o, glm::vec2 screen, const ScreenFit& fit) {
    for (const auto& c : o.components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || c->destroyed() || !c->enabled() || !w->shownRect(fit).contains(screen)) continue;
        if (w->raycastTarget || takesPointer(o)) return true;
    }
    return false;
}
}  // namespace

GameObject* PointerRouter::hitTest(const std::vector<GameObject*>& objects, glm::vec2 screen,
                                   const ScreenFit& fit) {
    // The top widget under the pointer catches it; the press goes to the nearest object from
    // there up that takes input, so a label on a button presses the button and a panel in
    // front keeps presses from what lies behind it.
    auto order = objects;
    // Objects kept across scene loads (the banner) lie over the scene, as the front end draws them.
    std::stable_partition(order.begin(), order.end(), [](const GameObject* o) {
        while (o->parent()) o = o->parent();
        return !o->survivesSceneLoad();
    });
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        if (!o->activeInHierarchy() || !catches(*o, screen, fit)) continue;
        for (GameObject* at = o; at; at = at->parent())
            if (takesPointer(*at)) return at;
        return nullptr;
    }
    return nullptr;
}

}  // namespace engine
