#pragma once
// Screens as data: a layout file lists a screen's widgets (kind, name, place in the hierarchy,
// rectangle, caption and style) and the scene code only wires components and handlers to the
// objects by name. Rectangles are centre and size on the 1280x720 reference screen, origin
// bottom-left, in screen (world) coordinates whatever the parent.
//
// File format:
//   {"widgets": [ entry, ... ]}
//   entry: {"kind": K, "name": N, ...fields of the kind..., "shown": bool, "children": [entry...],
//           "repeat": {"count": C, "first": F, "step": [dx, dy]}, "anchor": A}
// Kinds and their fields:
//   group   a plain object; optional "at"
//   panel   a group centred on the screen
//   shade   a screen-size image that keeps presses from what lies behind; "color"
//   text    "at", "size", "text", "fontSize", "color", "raycastTarget"
//   button  "at", "size", "label", "interactable", "color", "raycastTarget"
//   image   "at", "size", "picture", "color", "raycastTarget"
//   input   "at", "size", "text", "placeholder", "password", "readOnly", "color", "raycastTarget"
//   toggle  "at", "size", "label", "isOn", "interactable", "color", "raycastTarget"
// "anchor" (any kind) names the screen edge the widget keeps to when the window is wider or
// taller than the reference screen: centre (the default), left, right, top, bottom, top-left,
// top-right, bottom-left or bottom-right; children without one keep their parent's. A shade
// covers the whole screen whatever its shape.
// A repeated entry stands for C copies numbered F, F+1, ...: "{n}" in its texts (name, text,
// label, placeholder, picture, and those of its children) reads as the number, and copy i is
// moved by i steps.
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

namespace engine {

class World;

// A damaged layout file. The message names the file, the widget (its path of names) and the
// field: "login.json: widget 'loginPanel/loginBtn': field 'size': must be a list of 2 numbers".
class LayoutError : public std::runtime_error {
  public:
    explicit LayoutError(const std::string& what) : std::runtime_error(what) {}
};

// A scene that its code cannot wire: a named object or component missing, a reference left
// empty. The message names the scene and the object.
class SceneWiringError : public std::runtime_error {
  public:
    explicit SceneWiringError(const std::string& what) : std::runtime_error(what) {}
};

enum class WidgetKind { Group, Panel, Shade, Text, Button, Image, Input, Toggle };

// One object of a layout with its widget, repeats already expanded.
struct WidgetEntry {
    WidgetKind kind = WidgetKind::Group;
    std::string name;
    bool shown = true;
    Anchor anchor;  // its own or its parent's
    std::optional<glm::vec2> at;
    glm::vec2 size{0.0f};
    std::optional<glm::vec4> color;
    std::optional<bool> raycastTarget;
    std::optional<std::string> text;  // text of a text or input field
    std::optional<std::string> label;
    std::optional<std::string> placeholder;
    std::optional<std::string> picture;
    std::optional<float> fontSize;
    std::optional<bool> password, readOnly, interactable, isOn;
    // An image that covers the whole screen whatever its shape (a backdrop), its picture
    // stretched; its place and size stand for the reference screen.
    std::optional<bool> fillsScreen;
    std::vector<WidgetEntry> children;
};

class UiLayout {
  public:
    // Throws LayoutError for an unreadable or damaged file.
    static UiLayout load(const std::filesystem::path& file);
    // `source` names the text in error messages.
    static UiLayout parse(std::string_view text, const std::string& source);

    const std::string& source() const { return source_; }
    // The screen's top-level objects, in the order they are made.
    const std::vector<WidgetEntry>& roots() const { return roots_; }

  private:
    std::string source_;
    std::vector<WidgetEntry> roots_;
};

// Makes one entry and its children below `parent`. `onMade` is called with each object's path
// from the entry ("panel/okButton") right after the object and its widget exist, before its
// children.
GameObject& buildWidget(World& world, const WidgetEntry& item, GameObject* parent,
                        const std::function<void(const std::string&, GameObject&)>& onMade = {});

// Builds a scene's layout and wires its code to the objects by name. Every lookup that fails
// throws SceneWiringError naming the scene and the object; finish() checks the scene once it is
// built.
class SceneWiring {
  public:
    SceneWiring(World& world, std::string scene, std::shared_ptr<const UiLayout> layout);

    World& world() const { return world_; }

    // Builds the layout's top-level objects in file order, through the one named (those not
    // built yet), and returns that one. The scene code makes its own objects in between.
    GameObject& buildThrough(std::string_view root);
    // Builds every top-level object not built yet.
    void buildAll();
    // Runs `hook` on the layout object at `path` ("customizationPanel", "panel/child") right
    // after the layout makes it, before its children.
    void onMade(std::string path, std::function<void(GameObject&)> hook);

    // An object by name or path ("panel/okButton"), shown or hidden.
    GameObject& object(std::string_view path) const;
    // The component of type T on that object.
    template <class T>
    T& get(std::string_view path) const;
    // A reference to that object (T = GameObject) or its component; finish() checks it is still
    // set.
    template <class T>
    Handle<T> ref(std::string_view path);
    // Binds a handler to the button at `path`.
    Button& onClick(std::string_view path, std::function<void()> handler);

    // Builds what is left of the layout, then checks that every hook met its object and every
    // reference taken is set.
    void finish();

    [[noreturn]] void fail(const std::string& problem) const;

  private:
    void missingComponent(std::string_view path, const char* type) const;
    void record(std::string path, std::function<bool()> isSet);

    World& world_;
    std::string scene_;
    std::shared_ptr<const UiLayout> layout_;
    std::size_t built_ = 0;  // roots made so far
    std::map<std::string, std::function<void(GameObject&)>, std::less<>> hooks_;
    std::vector<std::string> hooksMet_;
    std::vector<std::pair<std::string, std::function<bool()>>> refs_;
};

template <class T>
T& SceneWiring::get(std::string_view path) const {
    GameObject& o = object(path);
    if constexpr (std::is_same_v<T, GameObject>) {
        return o;
    } else {
        T* c = o.getComponent<T>();
        if (!c) missingComponent(path, typeid(T).name());
        return *c;
    }
}

template <class T>
Handle<T> SceneWiring::ref(std::string_view path) {
    Handle<T> h;
    if constexpr (std::is_same_v<T, GameObject>)
        h = object(path).handle();
    else
        h = handle(get<T>(path));
    record(std::string(path), [h] { return static_cast<bool>(h); });
    return h;
}

}  // namespace engine
