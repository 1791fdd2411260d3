#pragma once
// Small helpers for building screens in code: widgets placed by the centre of their screen
// rectangle (1280x720, origin bottom-left) and buttons bound to a handler.
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "platform/widgets.h"
#include "platform/world.h"

namespace scene_building {

template <class W>
W& widget(engine::World& w, const std::string& name, glm::vec2 center, glm::vec2 size,
          engine::GameObject* parent = nullptr) {
    engine::GameObject& o = w.createObject(name, parent);
    o.transform().setPosition({center.x, center.y, 0});
    W& widget = o.addComponent<W>();
    widget.size = size;
    return widget;
}

engine::Text& text(engine::World& w, const std::string& name, const std::string& shown,
                   glm::vec2 center, glm::vec2 size, engine::GameObject* parent = nullptr);

engine::Button& button(engine::World& w, const std::string& name, const std::string& label,
                       glm::vec2 center, glm::vec2 size, engine::GameObject* parent,
                       std::function<void()> handler);

// A hidden or shown group of widgets, centred on the screen.
engine::GameObject& panel(engine::World& w, const std::string& name, bool shown,
                          engine::GameObject* parent = nullptr);

// A screen-size image as the first child of `panel`: what lies behind the panel is neither read
// through it nor pressed while it is up.
engine::Image& shade(engine::World& w, const std::string& name, engine::GameObject& panel);

}  // namespace scene_building
