/*
 * Turns the JSON text of a layout into a tree of WidgetEntry values, then makes world objects from
 * that tree and ties scene code to them. UiLayout::parse feeds the top-level entries to one
 * EntryReader, which checks fields, hands anchors down to children and expands repeats, so the
 * building half deals with plain entries only. buildWidget makes a parent before its children, and
 * SceneWiring calls it for the roots in file order, running hooks on the way. A hook has to be
 * registered before its object is built, because finish() throws for a hook that met none.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/engine/world.h"

namespace engine {

namespace {

using nlohmann::json;

// The reader matches an entry's "kind" against `name` and rejects keys that are neither common to
// all kinds nor in `fields`. A new field must be listed here as well as read in entry() and
// applied in makeWidget().
struct KindInfo {
    WidgetKind kind;
    const char* name;
    std::set<std::string> fields;  // besides kind, name, shown, children and repeat
};

const std::set<std::string> kWidgetFields = {"at", "size", "color", "raycastTarget"};

std::set<std::string> widgetFields(std::initializer_list<std::string> own) {
    std::set<std::string> out = kWidgetFields;
    out.insert(own);
    return out;
}

// The table is built on the first call and never changes, so entry() can keep a pointer to one of
// its rows.
const std::vector<KindInfo>& kinds() {
    static const std::vector<KindInfo> all = {
        {WidgetKind::Group, "group", {"at"}},
        {WidgetKind::Panel, "panel", {}},
        {WidgetKind::Shade, "shade", {"color"}},
        {WidgetKind::Text, "text", widgetFields({"text", "fontSize"})},
        {WidgetKind::Button, "button", widgetFields({"label", "interactable"})},
        {WidgetKind::Image, "image", widgetFields({"picture", "fillsScreen"})},
        {WidgetKind::Input, "input", widgetFields({"text", "placeholder", "password", "readOnly"})},
        {WidgetKind::Toggle, "toggle", widgetFields({"label", "isOn", "interactable"})},
    };
    return all;
}

// These are the kinds that must give "at" and "size" in the file. A group may have no place at
// all, and makeWidget() puts panels and shades at the screen centre itself.
bool isWidget(WidgetKind k) {
    return k != WidgetKind::Group && k != WidgetKind::Panel && k != WidgetKind::Shade;
}

// Far more copies than any screen holds: a number this big is a slip in the file.
constexpr double kMaxRepeat = 1000;
// Far more widgets than any screen holds; repeats inside repeats multiply, and a few lines of a
// file must not ask for a billion objects.
constexpr std::size_t kMaxWidgets = 20000;
// Bounds numbers on both sides of 0 and also the "first" of a repeat. With at most 1000 copies the
// highest number is 1000000 + 999, which fits an int.
constexpr double kMaxNumber = 1e6;

// The search goes on behind the inserted text, so a replacement that holds `from` is not replaced
// again. `from` must not be empty, or the loop would find a match at each step without end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Reads one entry and its children, naming the widget and the field of any fault.
class EntryReader {
  public:
    // The source name is kept by reference and must outlive the reader. One reader serves a whole
    // file, since its widget count runs on from one top-level entry to the next.
    explicit EntryReader(const std::string& source) : source_(source) {}

    // Never returns, so code after a failed check can rely on what was checked, and anchor() can
    // end in this call without a return value.
    [[noreturn]] void fail(const std::string& widget, const std::string& field,
                           const std::string& problem) const {
        throw LayoutError(source_ + ": widget '" + widget + "': field '" + field + "': " + problem);
    }

    // Reads entry `e`, found at `where` (its parent's path), into one or more widget entries.
    void entry(const json& e, const std::string& parentPath, std::size_t index,
               std::vector<WidgetEntry>& out, Anchor inherited = {}) {
        // Until the name is known, an error can only point at the position: the third child of
        // loginPanel is "loginPanel/[2]".
        const std::string unnamed = join(parentPath, "[" + std::to_string(index) + "]");
        if (!e.is_object()) fail(unnamed, "(widget)", "must be an object");
        auto name = e.find("name");
        if (name == e.end()) fail(unnamed, "name", "missing");
        if (!name->is_string() || name->get<std::string>().empty())
            fail(unnamed, "name", "must be a text that is not empty");
        const std::string path = join(parentPath, name->get<std::string>());
        // Paths join names with '/', both in error messages and in hook lookup. A name holding one
        // could not be told from a child's path.
        if (name->get<std::string>().find('/') != std::string::npos)
            fail(path, "name", "must not hold '/'");

        auto kind = e.find("kind");
        if (kind == e.end()) fail(path, "kind", "missing");
        const KindInfo* info = nullptr;
        // A "kind" that is not a text matches no row and ends in the same error as an unknown
        // word.
        for (const KindInfo& k : kinds())
            if (kind->is_string() && kind->get<std::string>() == k.name) info = &k;
        if (!info)
            fail(path, "kind",
                 "must be one of group, panel, shade, text, button, image, input, toggle");
        // Unknown keys are errors, so a misspelt field is reported instead of silently doing
        // nothing. This also covers a known field on the wrong kind, such as "size" on a panel.
        for (const auto& [key, value] : e.items()) {
            if (key == "kind" || key == "name" || key == "shown" || key == "children" ||
                key == "repeat" || key == "anchor" || info->fields.count(key))
                continue;
            fail(path, key, std::string("unknown for a ") + info->name);
        }

        WidgetEntry item;
        item.kind = info->kind;
        item.name = name->get<std::string>();
        item.shown = flag(e, "shown", path).value_or(true);
        // The resolved anchor is stored in the entry and passed on to the children below, so
        // building never has to look at the parent. Top-level entries inherit the default Anchor.
        item.anchor = anchor(e, path).value_or(inherited);
        if (e.contains("at")) item.at = vec<2>(e["at"], path, "at");
        if (isWidget(item.kind)) {
            if (!item.at) fail(path, "at", "missing");
            if (!e.contains("size")) fail(path, "size", "missing");
            item.size = vec<2>(e["size"], path, "size");
            if (item.size.x <= 0 || item.size.y <= 0) fail(path, "size", "must be positive");
        }
        // Only a shade must have a color, because makeWidget() reads it there without asking
        // whether it is set.
        if (e.contains("color")) {
            item.color = vec<4>(e["color"], path, "color");
            for (int i = 0; i < 4; ++i)
                if ((*item.color)[i] < 0 || (*item.color)[i] > 1)
                    fail(path, "color", "must hold numbers from 0 to 1");
        } else if (item.kind == WidgetKind::Shade) {
            fail(path, "color", "missing");
        }
        // An absent key leaves the optional empty and the component keeps its own default, so
        // "isOn": false is not the same as no "isOn". Keys foreign to the kind were rejected above
        // and come out empty here.
        item.raycastTarget = flag(e, "raycastTarget", path);
        item.text = string(e, "text", path);
        item.label = string(e, "label", path);
        item.placeholder = string(e, "placeholder", path);
        item.picture = string(e, "picture", path);
        if (e.contains("fontSize")) {
            item.fontSize = number(e["fontSize"], path, "fontSize");
            if (*item.fontSize <= 0) fail(path, "fontSize", "must be positive");
        }
        item.fillsScreen = flag(e, "fillsScreen", path);
        item.password = flag(e, "password", path);
        item.readOnly = flag(e, "readOnly", path);
        item.interactable = flag(e, "interactable", path);
        item.isOn = flag(e, "isOn", path);
        // Children are read before this entry's own repeat, so the copies below take the whole
        // finished subtree. A repeat inside a repeat has therefore replaced its "{n}" already, and
        // the outer number does not reach those texts.
        if (e.contains("children")) {
            const json& children = e["children"];
            if (!children.is_array()) fail(path, "children", "must be a list of widgets");
            for (std::size_t i = 0; i < children.size(); ++i)
                entry(children[i], path, i, item.children, item.anchor);
        }
        ++widgets_;  // its children are counted already
        if (!e.contains("repeat")) {
            out.push_back(std::move(item));
            return;
        }
        const json& r = e["repeat"];
        if (!r.is_object()) fail(path, "repeat", "must be an object");
        for (const auto& [key, value] : r.items())
            if (key != "count" && key != "first" && key != "step")
                fail(path, "repeat." + key, "unknown for a repeat");
        if (!r.contains("count")) fail(path, "repeat.count", "missing");
        const int count = whole(r["count"], path, "repeat.count", 1, kMaxRepeat);
        // Numbering starts at 1 unless the file says otherwise; without a "step" the copies lie on
        // top of each other.
        const int first =
            r.contains("first") ? whole(r["first"], path, "repeat.first", 0, kMaxNumber) : 1;
        const glm::vec2 step =
            r.contains("step") ? vec<2>(r["step"], path, "repeat.step") : glm::vec2(0);
        // The item and its children are counted once already, so only the further copies add to
        // the total. A button with one child and a count of 5 adds (5 - 1) * 2 = 8, which makes 10
        // widgets.
        const std::size_t copies = static_cast<std::size_t>(count - 1) * subtreeSize(item);
        // Checked before any copy is made, so an oversized repeat costs no memory. Only repeats
        // are checked, so widgets_ may already be past the limit; std::min then makes the room
        // left 0 where the unsigned subtraction would wrap.
        if (copies > kMaxWidgets - std::min(widgets_, kMaxWidgets))
            fail(path, "repeat.count",
                 "makes the file hold more than " + std::to_string(kMaxWidgets) + " widgets");
        widgets_ += copies;
        // Each copy starts from the unnumbered item, so steps do not add up by accident. Count 3,
        // first 5 and step [0, -40] give the numbers 5, 6, 7 moved by 0, -40 and -80.
        for (int i = 0; i < count; ++i) {
            WidgetEntry copy = item;
            numbered(copy, std::to_string(first + i), step * static_cast<float>(i));
            out.push_back(std::move(copy));
        }
    }

  private:
    static std::size_t subtreeSize(const WidgetEntry& s) {
        std::size_t n = 1;
        for (const WidgetEntry& c : s.children) n += subtreeSize(c);
        return n;
    }

    static std::string join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    // Places are screen coordinates, not relative to the parent, so the offset goes to each
    // descendant too. An entry without a place is left as it is, but its children still move.
    static void numbered(WidgetEntry& s, const std::string& n, glm::vec2 offset) {
        replaceAll(s.name, "{n}", n);
        for (std::optional<std::string>* t : {&s.text, &s.label, &s.placeholder, &s.picture})
            if (*t) replaceAll(**t, "{n}", n);
        if (s.at) *s.at += offset;
        for (WidgetEntry& c : s.children) numbered(c, n, offset);
    }

    float number(const json& v, const std::string& path, const std::string& field) const {
        if (!v.is_number()) fail(path, field, "must be a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > kMaxNumber)
            fail(path, field, "must be a number within a million of 0");
        return static_cast<float>(d);
    }

    // Takes 3.0 as well as 3 but not 3.5. The range check comes before the cast, so callers must
    // pass limits that fit an int.
    int whole(const json& v, const std::string& path, const std::string& field, double lowest,
              double highest) const {
        if (!v.is_number()) fail(path, field, "must be a whole number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) fail(path, field, "must be a whole number");
        if (d < lowest || d > highest)
            fail(path, field,
                 "must be from " + std::to_string(static_cast<long>(lowest)) + " to " +
                     std::to_string(static_cast<long>(highest)));
        return static_cast<int>(d);
    }

    template <int N>
    glm::vec<N, float> vec(const json& v, const std::string& path, const std::string& field) const {
        if (!v.is_array() || v.size() != N)
            fail(path, field, "must be a list of " + std::to_string(N) + " numbers");
        glm::vec<N, float> out;
        for (int i = 0; i < N; ++i) out[i] = number(v[i], path, field);
        return out;
    }

    // An anchor is a fraction of the screen, x from left to right and y from bottom to top, so
    // "top-left" is {0, 1}. No anchor gives nullopt, which means inherit; a child of an anchored
    // parent must write "centre" to get back to the middle.
    std::optional<Anchor> anchor(const json& o, const std::string& path) const {
        static const std::pair<const char*, Anchor> kAnchors[] = {
            {"centre", {0.5f, 0.5f}}, {"left", {0, 0.5f}},     {"right", {1, 0.5f}},
            {"top", {0.5f, 1}},       {"bottom", {0.5f, 0}},   {"top-left", {0, 1}},
            {"top-right", {1, 1}},    {"bottom-left", {0, 0}}, {"bottom-right", {1, 0}}};
        const std::optional<std::string> name = string(o, "anchor", path);
        if (!name) return std::nullopt;
        for (const auto& [word, a] : kAnchors)
            if (*name == word) return a;
        fail(path, "anchor",
             "must be one of centre, left, right, top, bottom, top-left, top-right, bottom-left, "
             "bottom-right");
    }

    // Only a missing key counts as not given; a key with a null or another wrong type is an error.
    // string() follows the same rule.
    std::optional<bool> flag(const json& o, const char* key, const std::string& path) const {
        auto it = o.find(key);
        if (it == o.end()) return std::nullopt;
        if (!it->is_boolean()) fail(path, key, "must be true or false");
        return it->get<bool>();
    }

    std::optional<std::string> string(const json& o, const char* key,
                                      const std::string& path) const {
        auto it = o.find(key);
        if (it == o.end()) return std::nullopt;
        if (!it->is_string()) fail(path, key, "must be a text");
        return it->get<std::string>();
    }

    const std::string& source_;
    // Widgets read so far, copies of repeats included.
    std::size_t widgets_ = 0;
};

void placeAt(GameObject& o, glm::vec2 at) { o.transform().setPosition({at.x, at.y, 0}); }

template <class W>
W& addWidget(GameObject& o, const WidgetEntry& s) {
    W& w = o.addComponent<W>();
    w.size = s.size;
    w.anchor = s.anchor;
    if (s.color) w.color = *s.color;
    if (s.raycastTarget) w.raycastTarget = *s.raycastTarget;
    return w;
}

// Relies on the reader's checks: `at` is read unasked for the kinds that isWidget() accepts, and
// `color` for a shade. An entry filled in by hand must set them too.
void makeWidget(GameObject& o, const WidgetEntry& s) {
    switch (s.kind) {
        case WidgetKind::Group:
            if (s.at) placeAt(o, *s.at);
            break;
        case WidgetKind::Panel:
            placeAt(o, {kScreenWidth / 2, kScreenHeight / 2});
            break;
        // The size is that of the reference screen, and fillsScreen extends the image to other
        // shapes. The entry's anchor is not used for the image, though the children have inherited
        // it.
        case WidgetKind::Shade: {
            placeAt(o, {kScreenWidth / 2, kScreenHeight / 2});
            auto& image = o.addComponent<Image>();
            image.size = {kScreenWidth, kScreenHeight};
            image.fillsScreen = true;
            image.color = *s.color;
            image.raycastTarget = true;  // a press on the shade stops there
            break;
        }
        case WidgetKind::Text: {
            placeAt(o, *s.at);
            auto& t = addWidget<Text>(o, s);
            if (s.text) t.text = *s.text;
            if (s.fontSize) t.fontSize = *s.fontSize;
            break;
        }
        case WidgetKind::Button: {
            placeAt(o, *s.at);
            auto& b = addWidget<Button>(o, s);
            if (s.label) b.label = *s.label;
            if (s.interactable) b.interactable = *s.interactable;
            break;
        }
        case WidgetKind::Image: {
            placeAt(o, *s.at);
            auto& i = addWidget<Image>(o, s);
            if (s.picture) i.picture = *s.picture;
            if (s.fillsScreen) i.fillsScreen = *s.fillsScreen;
            break;
        }
        case WidgetKind::Input: {
            placeAt(o, *s.at);
            auto& f = addWidget<InputField>(o, s);
            if (s.text) f.text = *s.text;
            if (s.placeholder) f.placeholder = *s.placeholder;
            if (s.password) f.password = *s.password;
            if (s.readOnly) f.readOnly = *s.readOnly;
            break;
        }
        case WidgetKind::Toggle: {
            placeAt(o, *s.at);
            auto& t = addWidget<Toggle>(o, s);
            if (s.label) t.label = *s.label;
            if (s.isOn) t.isOn = *s.isOn;
            if (s.interactable) t.interactable = *s.interactable;
            break;
        }
    }
}

// The order matters to hooks: the object has its widget and its hidden state when onMade runs, but
// no children from the layout yet.
GameObject& buildAt(World& world, const WidgetEntry& item, GameObject* parent,
                    const std::string& path,
                    const std::function<void(const std::string&, GameObject&)>& onMade) {
    GameObject& o = world.createObject(item.name, parent);
    makeWidget(o, item);
    if (!item.shown) o.setActive(false);
    if (onMade) onMade(path, o);
    for (const WidgetEntry& c : item.children) buildAt(world, c, &o, path + "/" + c.name, onMade);
    return o;
}

}  // namespace

UiLayout UiLayout::parse(std::string_view text, const std::string& source) {
    // With exceptions switched off, bad JSON comes back as a discarded value, so callers get a
    // LayoutError and not the JSON library's own exception.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw LayoutError(source + ": not valid JSON");
    if (!doc.is_object() || !doc.contains("widgets") || !doc["widgets"].is_array())
        throw LayoutError(source + ": field 'widgets': must be a list of widgets");
    for (const auto& [key, value] : doc.items())
        if (key != "widgets") throw LayoutError(source + ": field '" + key + "': unknown");
    UiLayout layout;
    layout.source_ = source;
    EntryReader reader(layout.source_);
    const json& all = doc["widgets"];
    for (std::size_t i = 0; i < all.size(); ++i) reader.entry(all[i], "", i, layout.roots_);
    // The scene code reaches its top-level objects by name.
    std::set<std::string> names;
    // Checked after repeats are expanded, so a repeated top-level entry with a count above 1 needs
    // "{n}" in its name. Names of children are not checked for duplicates.
    for (const WidgetEntry& r : layout.roots_)
        if (!names.insert(r.name).second)
            reader.fail(r.name, "name", "another top-level widget has this name");
    return layout;
}

UiLayout UiLayout::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LayoutError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string());
}

// Paths start at the entry's own name even when `parent` is given.
GameObject& buildWidget(World& world, const WidgetEntry& item, GameObject* parent,
                        const std::function<void(const std::string&, GameObject&)>& onMade) {
    return buildAt(world, item, parent, item.name, onMade);
}

SceneWiring::SceneWiring(World& world, std::string scene, std::shared_ptr<const UiLayout> layout)
    : world_(world), scene_(std::move(scene)), layout_(std::move(layout)) {}

void SceneWiring::fail(const std::string& problem) const {
    throw SceneWiringError("scene '" + scene_ + "': " + problem);
}

// built_ is the index of the next root to make. With roots a, b, c, d and built_ at 1, asking for
// c makes b and c and leaves 3; asking for b after that fails.
GameObject& SceneWiring::buildThrough(std::string_view root) {
    const auto& roots = layout_->roots();
    auto it = std::find_if(roots.begin(), roots.end(),
                           [&](const WidgetEntry& r) { return r.name == root; });
    if (it == roots.end()) fail("no object '" + std::string(root) + "' in " + layout_->source());
    const auto index = static_cast<std::size_t>(it - roots.begin());
    if (index < built_) fail("'" + std::string(root) + "' is built already");
    GameObject* made = nullptr;
    // The check above means at least one root is made, so `made` is set at the end. built_ goes up
    // only after a root's hooks have run, so a hook must not build further roots through this
    // object.
    for (; built_ <= index; ++built_)
        made = &buildWidget(world_, roots[built_], nullptr,
                            [this](const std::string& path, GameObject& o) {
                                auto hook = hooks_.find(path);
                                if (hook == hooks_.end()) return;
                                hooksMet_.push_back(path);
                                hook->second(o);
                            });
    return *made;
}

// One hook per path: a second one for the same path replaces the first.
void SceneWiring::onMade(std::string path, std::function<void(GameObject&)> hook) {
    hooks_[std::move(path)] = std::move(hook);
}

// Searches the world, not the layout, so the object must have been made before it can be found.
GameObject& SceneWiring::object(std::string_view path) const {
    GameObject* o = world_.findIncludingHidden(path);
    if (!o) fail("no object '" + std::string(path) + "'");
    return *o;
}

// Always throws, through fail(); get() depends on that when it dereferences the component
// afterwards.
void SceneWiring::missingComponent(std::string_view path, const char* type) const {
    fail("object '" + std::string(path) + "' has no " + demangle(type));
}

Button& SceneWiring::onClick(std::string_view path, std::function<void()> handler) {
    Button& b = get<Button>(path);
    b.onClick.add(std::move(handler));
    return b;
}

// Only stores the question; finish() asks it.
void SceneWiring::record(std::string path, std::function<bool()> isSet) {
    refs_.emplace_back(std::move(path), std::move(isSet));
}

// Naming the last root makes all those before it, which works because root names are unique. The
// guard keeps out an empty layout, which has no last root, and a finished one, which
// buildThrough() would refuse.
void SceneWiring::buildAll() {
    if (built_ < layout_->roots().size()) buildThrough(layout_->roots().back().name);
}

// Building comes first because hooks meet their objects only then. References are checked last, as
// they stand once every root is made and every hook has run.
void SceneWiring::finish() {
    buildAll();
    for (const auto& [path, hook] : hooks_)
        if (std::find(hooksMet_.begin(), hooksMet_.end(), path) == hooksMet_.end())
            fail("no object '" + path + "' in " + layout_->source());
    for (const auto& [path, isSet] : refs_)
        if (!isSet()) fail("the reference to '" + path + "' is empty once the scene is built");
}

}  // namespace engine
