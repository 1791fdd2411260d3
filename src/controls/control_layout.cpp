#include "controls/control_layout.h"

#include <stdexcept>
#include <string>

#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "platform/ui/widgets.h"

namespace controls {

// Thumbs reach the bottom corners: movement on the left, the shooting buttons on the right.
const std::array<ControlHome, 11> kHomes = {{
    {"Fire", "Fire", {1150, 150}, {150, 150}},
    {"Zoom", "Zoom", {1150, 480}, {110, 70}},
    {"GunChange", "Gun", {1150, 320}, {120, 80}},
    {"GunPickup", "Pick up", {345, 70}, {120, 60}},
    {"GunDrop", "Drop", {475, 70}, {110, 60}},
    {"Jump", "Jump", {990, 220}, {120, 90}},
    {"Movement", "Move", {170, 130}, {220, 220}},
    {"Reload", "Reload", {1000, 330}, {110, 70}},
    {"Run", "Run", {860, 90}, {110, 80}},
    {"Crouch", "Crouch", {860, 200}, {110, 80}},
    {"Gernade", "Grenade", {990, 90}, {120, 90}},
}};

namespace {

using Adder = void (*)(engine::GameObject& control);

// The editor sits on the copy it moves; the loader on the live control it places.
#define SQUAD_EDITOR(NAME, NUMBER) \
    [](engine::GameObject& o) { o.addComponent<NAME##_Drag>().NAME = o.handle(); },
#define SQUAD_LOADER(NAME, NUMBER) \
    [](engine::GameObject& o) { o.addComponent<NAME##_Drop>().NAME = o.handle(); },
constexpr Adder kEditors[] = {SQUAD_CONTROLS(SQUAD_EDITOR)};
constexpr Adder kLoaders[] = {SQUAD_CONTROLS(SQUAD_LOADER)};
#undef SQUAD_EDITOR
#undef SQUAD_LOADER
static_assert(std::size(kEditors) == std::tuple_size_v<decltype(kHomes)>);

}  // namespace

const ControlHome& home(std::string_view name) {
    for (const ControlHome& h : kHomes)
        if (name == h.name) return h;
    throw std::out_of_range("no on-screen control \"" + std::string(name) + "\"");
}

void buildEditor(engine::World& w, engine::GameObject& panel) {
    engine::GameObject& back = w.createObject("customizationBackdrop", &panel);
    back.transform().setPosition({engine::kScreenWidth / 2, engine::kScreenHeight / 2, 0});
    auto& backdrop = back.addComponent<engine::Image>();
    backdrop.size = {engine::kScreenWidth, engine::kScreenHeight};
    backdrop.color = {0.08f, 0.1f, 0.12f, 0.92f};
    for (std::size_t i = 0; i < kHomes.size(); ++i) {
        const ControlHome& h = kHomes[i];
        engine::GameObject& copy = w.createObject(h.name, &panel);
        copy.transform().setPosition({h.at.x, h.at.y, 0});
        auto& image = copy.addComponent<engine::Image>();
        image.size = h.size;
        image.picture = h.caption;
        image.color = {0.25f, 0.45f, 0.7f, 1.0f};
        kEditors[i](copy);
    }
}

void addLoaders(engine::GameObject& screen) {
    for (std::size_t i = 0; i < kHomes.size(); ++i) {
        engine::GameObject* control = screen.findChild(kHomes[i].name);
        if (!control)
            throw std::logic_error("\"" + screen.name + "\" has no control \"" + kHomes[i].name +
                                   "\"");
        kLoaders[i](*control);
    }
}

}  // namespace controls
