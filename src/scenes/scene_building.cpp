/*
 * Creates positioned game objects so that screens can be put together in code. Text and buttons go
 * through the header's widget template and then receive their content, while panels and shades are
 * placed directly at the middle of the screen. Each function returns a reference to what it made,
 * so the caller can adjust it or use a panel as a parent.
 */
#include "scenes/scene_building.h"

namespace scene_building {

engine::Text& text(engine::World& w, const std::string& name, const std::string& shown,
                   glm::vec2 center, glm::vec2 size, engine::GameObject* parent) {
    auto& t = widget<engine::Text>(w, name, center, size, parent);
    t.text = shown;
    return t;
}

engine::Button& button(engine::World& w, const std::string& name, const std::string& label,
                       glm::vec2 center, glm::vec2 size, engine::GameObject* parent,
                       std::function<void()> handler) {
    auto& b = widget<engine::Button>(w, name, center, size, parent);
    b.label = label;
    b.onClick.add(std::move(handler));
    return b;
}

engine::GameObject& panel(engine::World& w, const std::string& name, bool shown,
                          engine::GameObject* parent) {
    engine::GameObject& o = w.createObject(name, parent);
    o.transform().setPosition({engine::kScreenWidth / 2, engine::kScreenHeight / 2, 0});
    o.setActive(shown);
    return o;
}

// Nothing here reorders children, so call this before adding the panel's other widgets; otherwise
// the shade is not the first child.
engine::Image& shade(engine::World& w, const std::string& name, engine::GameObject& panel) {
    engine::GameObject& o = w.createObject(name, &panel);
    o.transform().setPosition({engine::kScreenWidth / 2, engine::kScreenHeight / 2, 0});
    auto& image = o.addComponent<engine::Image>();
    image.size = {engine::kScreenWidth, engine::kScreenHeight};
    image.color = {0.08f, 0.09f, 0.12f, 0.95f};
    return image;
}

}  // namespace scene_building
