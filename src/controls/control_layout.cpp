/*
 * Turns the play screen's layout into the control editor's objects and attaches loaders to the
 * live controls. Tables expanded from SQUAD_CONTROLS share one index, so entry i of the names,
 * editors, loaders and homes means the same control. buildEditor takes the copies' places from
 * homesIn and the obstacles from fixedButtonsIn, then hands the obstacles to each copy's drag
 * component. addLoaders works apart from this, on objects the scene wiring finds by path.
 */
#include "controls/control_layout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "platform/ui/widgets.h"

namespace controls {

namespace {

using Adder = void (*)(engine::GameObject& control);

// The editor sits on the copy it moves; the loader on the live control it places.
#define SQUAD_EDITOR(NAME, NUMBER) \
    [](engine::GameObject& o) { o.addComponent<NAME##_Drag>().NAME = o.handle(); },
#define SQUAD_LOADER(NAME, NUMBER) \
    [](engine::GameObject& o) { o.addComponent<NAME##_Drop>().NAME = o.handle(); },
#define SQUAD_NAME(NAME, NUMBER) #NAME,
// The lambdas capture nothing, so they convert to the plain pointer type Adder and the tables can
// be constexpr.
constexpr Adder kEditors[] = {SQUAD_CONTROLS(SQUAD_EDITOR)};
constexpr Adder kLoaders[] = {SQUAD_CONTROLS(SQUAD_LOADER)};
constexpr std::string_view kNames[] = {SQUAD_CONTROLS(SQUAD_NAME)};
#undef SQUAD_EDITOR
#undef SQUAD_LOADER
#undef SQUAD_NAME
// A control added to SQUAD_CONTROLS without widening ControlHomes, or the reverse, stops the build
// here; the loops below index these tables by the size of the homes.
static_assert(std::size(kEditors) == std::tuple_size_v<ControlHomes>);
static_assert(std::size(kNames) == std::tuple_size_v<ControlHomes>);

// The result points into `entries`, so it holds only while the layout stays alive and unchanged.
// With duplicate names the first one wins; null means no match.
const engine::WidgetEntry* childNamed(const std::vector<engine::WidgetEntry>& entries,
                                      std::string_view name) {
    for (const engine::WidgetEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

[[noreturn]] void missing(const engine::UiLayout& layout, const std::string& what) {
    throw engine::SceneWiringError(layout.source() + ": " + what);
}

}  // namespace

ControlHomes homesIn(const engine::UiLayout& playScreen) {
    const engine::WidgetEntry* screen = childNamed(playScreen.roots(), kPlayScreen);
    if (!screen) missing(playScreen, "no object '" + std::string(kPlayScreen) + "'");
    ControlHomes homes;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const std::string path = std::string(kPlayScreen) + "/" + std::string(kNames[i]);
        const engine::WidgetEntry* control = childNamed(screen->children, kNames[i]);
        if (!control) missing(playScreen, "no object '" + path + "'");
        if (!control->at) missing(playScreen, "object '" + path + "' has no place ('at')");
        ControlHome& h = homes[i];
        h.name = kNames[i];
        // A label goes before a picture, and the control's own name is the last resort, so the
        // caption is set even when the layout gives neither.
        h.caption = control->label.value_or(control->picture.value_or(h.name));
        h.at = *control->at;
        h.size = control->size;
        h.anchor = control->anchor;
    }
    return homes;
}

std::vector<FixedButton> fixedButtonsIn(const engine::UiLayout& playScreen) {
    std::vector<FixedButton> fixed;
    const engine::WidgetEntry* screen = childNamed(playScreen.roots(), kPlayScreen);
    // Unlike in homesIn, an absent play screen gives an empty list here. buildEditor calls homesIn
    // first, so there the exception has already been thrown.
    if (!screen) return fixed;
    for (const engine::WidgetEntry& e : screen->children) {
        // Switches are left out: the one there is, auto-fire, is hidden in play; so are buttons
        // the screen does not show (Skip, as this version offers no skip video).
        if (e.kind != engine::WidgetKind::Button || !e.at || !e.shown ||
            std::find(std::begin(kNames), std::end(kNames), e.name) != std::end(kNames))
            continue;
        // `at` is a centre, while the rectangle starts at its smallest x and y: a button at (100,
        // 50) of size 80 x 40 becomes x 60, y 30, width 80, height 40.
        fixed.push_back({e.name,
                         e.label.value_or(""),
                         {e.at->x - e.size.x / 2, e.at->y - e.size.y / 2, e.size.x, e.size.y},
                         e.anchor});
    }
    return fixed;
}

// Returns a reference into `homes`, so the array must outlive its use; do not pass the temporary
// that homesIn returns and keep the result.
const ControlHome& home(const ControlHomes& homes, std::string_view name) {
    for (const ControlHome& h : homes)
        if (name == h.name) return h;
    throw std::out_of_range("no on-screen control \"" + std::string(name) + "\"");
}

void buildEditor(engine::World& w, engine::GameObject& panel, const engine::UiLayout& playScreen) {
    // Read before the first object is created: a layout that lacks a control throws while the
    // panel is still untouched.
    const ControlHomes homes = homesIn(playScreen);
    engine::GameObject& back = w.createObject("customizationBackdrop", &panel);
    back.transform().setPosition({engine::kScreenWidth / 2, engine::kScreenHeight / 2, 0});
    auto& backdrop = back.addComponent<engine::Image>();
    backdrop.size = {engine::kScreenWidth, engine::kScreenHeight};
    backdrop.fillsScreen = true;
    backdrop.color = {0.08f, 0.1f, 0.12f, 0.92f};
    // The whole screen's shade: a press meant for a button behind the editor stops here.
    backdrop.raycastTarget = true;
    std::vector<engine::ScreenRect> keepOff;
    for (const FixedButton& b : fixedButtonsIn(playScreen)) {
        // Seen through the backdrop in the level, missing in the menu: marked in both, by an
        // opaque card, so the level's own label does not show through beside the mark's.
        engine::GameObject& mark = w.createObject("fixed" + b.name, &panel);
        const glm::vec2 centre = b.rect.center();
        mark.transform().setPosition({centre.x, centre.y, 0});
        auto& area = mark.addComponent<engine::Image>();
        area.size = {b.rect.w, b.rect.h};
        area.color = {0.2f, 0.23f, 0.28f, 1.0f};
        area.picture = "panel";  // a plain card, so its caption belongs to it
        area.raycastTarget = false;
        area.anchor = b.anchor;
        if (!b.caption.empty()) {
            auto& caption = w.createObject("fixedCaption", &mark).addComponent<engine::Text>();
            caption.gameObject().transform().setPosition({centre.x, centre.y, 0});
            caption.size = area.size;
            caption.text = b.caption;
            caption.fontSize = 16;
            caption.color = {0.75f, 0.78f, 0.84f, 0.8f};
            caption.anchor = b.anchor;
        }
        keepOff.push_back(b.rect);
    }
    for (std::size_t i = 0; i < homes.size(); ++i) {
        const ControlHome& h = homes[i];
        engine::GameObject& copy = w.createObject(h.name, &panel);
        copy.transform().setPosition({h.at.x, h.at.y, 0});
        auto& image = copy.addComponent<engine::Image>();
        image.size = h.size;
        image.picture = h.caption;
        image.color = {0.25f, 0.45f, 0.7f, 1.0f};
        image.anchor = h.anchor;
        // The adder has to run first: the next line finds the control's own drag class through its
        // base ControlDrag, and there is nothing to find until it is attached. Each copy then
        // holds its own list of obstacles.
        kEditors[i](copy);
        copy.getComponent<ControlDrag>()->keepOff = keepOff;
    }
}

// Looks each control up by path: with `screen` "pnGamePlay" the first is "pnGamePlay/Fire".
void addLoaders(engine::SceneWiring& ui, std::string_view screen) {
    for (std::size_t i = 0; i < std::size(kLoaders); ++i)
        kLoaders[i](ui.object(std::string(screen) + "/" + std::string(kNames[i])));
}

}  // namespace controls
