// Screens read from layout files: what a file builds, how a damaged file is refused, and how a
// scene's wiring reports a missing object.
#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/world_fixture.h"

namespace {

using namespace engine;
using nlohmann::json;

// The tests below share this text. The damage cases reach into it by position (widgets[0] is
// "panel", its children[1] is "ok"), so a widget added or moved here shifts what they damage. The
// image is named "panel", while the widget of kind "panel" is named "notice".
const char* kScreen = R"({"widgets": [
  {"kind": "image", "name": "panel", "at": [640, 360], "size": [560, 360], "shown": false,
   "color": [0.1, 0.2, 0.3, 0.5], "picture": "frame", "children": [
    {"kind": "input", "name": "field", "at": [640, 450], "size": [420, 52],
     "placeholder": "account", "password": true},
    {"kind": "button", "name": "ok", "at": [530, 290], "size": [200, 60], "label": "OK",
     "interactable": false}
  ]},
  {"kind": "panel", "name": "notice", "children": [
    {"kind": "shade", "name": "shade", "color": [0, 0, 0, 0.6]},
    {"kind": "text", "name": "line", "at": [640, 400], "size": [700, 40], "text": "Hi",
     "fontSize": 30, "raycastTarget": true},
    {"kind": "toggle", "name": "auto", "at": [100, 100], "size": [160, 48], "label": "Auto",
     "isOn": true},
    {"kind": "group", "name": "holder"}
  ]},
  {"kind": "button", "name": "level{n}", "label": "{n}", "at": [70, 530], "size": [70, 70],
   "repeat": {"count": 3, "first": 11, "step": [80, -10]}, "children": [
    {"kind": "image", "name": "lock", "at": [92, 508], "size": [28, 28], "picture": "lock{n}"}
  ]}
]})";

// Takes the world position, not the local one, and drops z. Places in a file are screen positions
// even for children: "field" is written at 640,450 inside a panel at 640,360 and must stand at
// 640,450, not at their sum.
glm::vec2 at(const GameObject& o) { return glm::vec2(o.transform().position()); }

TEST(UiLayout, BuildsEachWidgetWithItsPlaceHierarchyAndStyle) {
    HeadlessWorld h;
    UiLayout layout = UiLayout::parse(kScreen, "screen.json");
    // Parsing already spreads out repeats: "panel", "notice" and the three copies level11, level12
    // and level13 make five roots from three entries.
    ASSERT_EQ(layout.roots().size(), 5u);
    for (const WidgetEntry& root : layout.roots()) buildWidget(h.world, root, nullptr);

    // This root is written with "shown" false, so it and its children are looked up with
    // findIncludingHidden; the widgets of "notice" are shown and use plain find.
    GameObject& panel = *h.world.findIncludingHidden("panel");
    EXPECT_FALSE(panel.activeSelf());
    auto* image = panel.getComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size, glm::vec2(560, 360));
    EXPECT_EQ(image->color, glm::vec4(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_EQ(image->picture, "frame");
    EXPECT_TRUE(image->raycastTarget);  // an image's own default stays
    auto* field = h.world.findIncludingHidden("panel/field")->getComponent<InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder, "account");
    EXPECT_TRUE(field->password);
    EXPECT_EQ(at(field->gameObject()), glm::vec2(640, 450));
    auto* ok = h.world.findIncludingHidden("panel/ok")->getComponent<Button>();
    EXPECT_EQ(ok->label, "OK");
    EXPECT_FALSE(ok->interactable);

    GameObject& notice = *h.world.find("notice");
    // The file gives "notice" no place, and it lands in the middle of the 1280 by 720 reference
    // screen.
    EXPECT_EQ(at(notice), glm::vec2(640, 360));
    // A widget of kind "panel" only holds others together: it has no Widget component, so nothing
    // of its own to draw or press.
    EXPECT_EQ(notice.getComponent<Widget>(), nullptr);
    auto* shade = h.world.find("notice/shade")->getComponent<Image>();
    // The shade has neither "at" nor "size" in the file, yet its rectangle must span the whole
    // reference screen.
    EXPECT_EQ(shade->rect().w, kScreenWidth);
    EXPECT_EQ(shade->rect().h, kScreenHeight);
    EXPECT_EQ(shade->color, glm::vec4(0, 0, 0, 0.6f));
    EXPECT_TRUE(shade->raycastTarget) << "presses reach what lies behind the shade";
    auto* line = h.world.find("notice/line")->getComponent<Text>();
    EXPECT_EQ(line->text, "Hi");
    EXPECT_EQ(line->fontSize, 30);
    EXPECT_TRUE(line->raycastTarget);
    auto* toggle = h.world.find("notice/auto")->getComponent<Toggle>();
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(toggle->label, "Auto");
    // A group without "at" keeps a local position of zero, which puts it exactly where its parent
    // stands.
    EXPECT_EQ(h.world.find("notice/holder")->transform().localPosition, glm::vec3(0));
    EXPECT_EQ(h.world.find("notice")->children().size(), 4u);

    // Repeats: numbered from "first", each copy and its children moved by one more step.
    for (int i = 0; i < 3; ++i) {
        // The last copy, i = 2, is number 13: its button stands at 70 + 160 = 230 and 530 - 20 =
        // 510, and its lock, moved by the same two steps, at 252, 488.
        const std::string n = std::to_string(11 + i);
        GameObject* b = h.world.find("level" + n);
        ASSERT_NE(b, nullptr) << n;
        EXPECT_EQ(b->getComponent<Button>()->label, n);
        EXPECT_EQ(at(*b), glm::vec2(70 + 80 * i, 530 - 10 * i));
        // The child's name holds no {n}, so it is "lock" in every copy and has to be looked up
        // under its own button; only its picture takes the number, as in "lock13".
        GameObject* lock = b->findChild("lock");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->getComponent<Image>()->picture, "lock" + n);
        EXPECT_EQ(at(*lock), glm::vec2(92 + 80 * i, 508 - 10 * i));
    }
}

// A drag handler that keeps the positions it is given.
struct Grab : Component, DragHandler {
    // A list rather than the last position, so the test can also tell that one queued drag is
    // heard exactly once.
    std::vector<glm::vec2> seen;
    void onDrag(const PointerEvent& e) override { seen.push_back(e.position); }
};

// The anchor a file names (or the parent's) moves the widget on a screen wider or taller than the
// reference one, clear of the insets; presses find it where it shows, and it hears of them in
// the reference screen's pixels its place is written in.
TEST(UiLayout, AnAnchorKeepsAWidgetToItsEdgeOnAnyScreenShape) {
    HeadlessWorld h;
    // "fire" names no anchor and takes "bottom-right" from its group, "tip" overrides it with
    // "top-left", and "middle" has none to take and stays centred. The hidden shade and the
    // backdrop with raycastTarget false cover the screen without taking presses, which the hitTest
    // checks further down depend on.
    const UiLayout layout = UiLayout::parse(R"({"widgets": [
      {"kind": "group", "name": "right", "anchor": "bottom-right", "children": [
        {"kind": "button", "name": "fire", "at": [1200, 80], "size": [100, 100]},
        {"kind": "image", "name": "tip", "anchor": "top-left", "at": [50, 700], "size": [80, 20]}
      ]},
      {"kind": "button", "name": "middle", "at": [640, 360], "size": [100, 100]},
      {"kind": "shade", "name": "shade", "color": [0, 0, 0, 0.5], "shown": false},
      {"kind": "image", "name": "backdrop", "fillsScreen": true, "at": [640, 360],
       "size": [1280, 720], "picture": "bg", "raycastTarget": false}
    ]})",
                                            "anchors.json");
    for (const WidgetEntry& r : layout.roots()) buildWidget(h.world, r, nullptr);
    // Works out the rectangle for the fit it is given while the world's own fit stays as it was,
    // so one built world serves every case.
    auto shown = [&](const char* path, const ScreenFit& fit) {
        return h.world.findIncludingHidden(path)->getComponent<Widget>()->shownRect(fit);
    };
    struct Case {
        const char* name;
        ScreenFit fit;
        // Corners, while the file gives centres: "fire" at 1200,80 and 100 wide and high has its
        // corner at 1150,30.
        glm::vec2 fire, tip, middle;  // bottom-left corners where they show
    };
    // The 20:9 screen is 320 wider: "fire" moves by all of it (1150 to 1470), "middle" by half
    // (590 to 750), "tip" not at all. The 4:3 one is 240 taller: "tip" rises by 240, "middle" by
    // 120. With insets of 90 left, 40 right and 20 at the bottom, "fire" comes in to 1430,50,
    // "tip" starts at 100, and "middle" centres on the free area from 90 to 1560, so at 825 - 50 =
    // 775.
    const Case cases[] = {
        {"reference", {}, {1150, 30}, {10, 690}, {590, 310}},
        {"20:9", {{1600, 720}}, {1470, 30}, {10, 690}, {750, 310}},
        {"4:3", {{1280, 960}}, {1150, 30}, {10, 930}, {590, 430}},
        {"20:9 with a notch and a rounded bottom",
         {{1600, 720}, 90, 40, 0, 20},
         {1430, 50},
         {100, 690},
         {775, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(glm::vec2(shown("right/fire", c.fit).x, shown("right/fire", c.fit).y), c.fire);
        EXPECT_EQ(glm::vec2(shown("right/tip", c.fit).x, shown("right/tip", c.fit).y), c.tip);
        EXPECT_EQ(glm::vec2(shown("middle", c.fit).x, shown("middle", c.fit).y), c.middle);
        // A shade and a backdrop cover the whole screen, insets and all.
        for (const char* whole : {"shade", "backdrop"}) {
            const ScreenRect r = shown(whole, c.fit);
            EXPECT_EQ(glm::vec4(r.x, r.y, r.w, r.h), glm::vec4(0, 0, c.fit.size.x, c.fit.size.y))
                << whole;
        }
    }

    // On the 20:9 screen a press where Fire shows finds it, and its drag comes in reference
    // pixels; where Fire lies on the reference screen there is nothing now.
    h.world.input().setScreenFit(cases[1].fit);
    GameObject& fire = *h.world.find("right/fire");
    auto& grab = fire.addComponent<Grab>();
    // On this screen "fire" covers 1470 to 1570 across and 30 to 130 up, so this is its centre;
    // 1200,80 is its centre on the reference screen.
    EXPECT_EQ(h.world.hitTest({1520, 80}), &fire);
    EXPECT_EQ(h.world.hitTest({1200, 80}), nullptr);
    // A queued event is delivered during a frame, so the handler has heard nothing until the next
    // line runs one. The position is in pixels of the real screen: 1530 less the shift of 320
    // gives the 1210 expected below.
    h.world.queuePointer({QueuedPointerEvent::Kind::Drag, fire.handle(), {1530, 90}});
    h.frames(1);
    // An ASSERT, because the next check reads seen[0], which does not exist if the drag never
    // arrived.
    ASSERT_EQ(grab.seen.size(), 1u);
    EXPECT_EQ(grab.seen[0], glm::vec2(1210, 90));
    EXPECT_EQ(h.world.input().pointerPosition(), glm::vec2(1210, 90));
}

TEST(UiLayout, ADamagedFileNamesTheFileTheWidgetAndTheField) {
    struct Case {
        // Spoils the parsed document in one place, so that each case has a single fault for the
        // message to name.
        std::function<void(json&)> damage;
        std::string message;
    };
    // A message gives the widget's path from its root and then the field. A widget without a name
    // is given by its index among its siblings, as in 'panel/[0]', and a repeated one by its name
    // as written, with {n} still in it.
    const Case cases[] = {
        {[](json& d) { d["widgets"][0]["children"][1].erase("size"); },
         "widget 'panel/ok': field 'size': missing"},
        {[](json& d) { d["widgets"][0]["children"][0]["at"] = json::array({1}); },
         "widget 'panel/field': field 'at': must be a list of 2 numbers"},
        {[](json& d) { d["widgets"][0]["at"][1] = "top"; },
         "widget 'panel': field 'at': must be a number"},
        {[](json& d) { d["widgets"][0]["size"][0] = 0; },
         "widget 'panel': field 'size': must be positive"},
        {[](json& d) { d["widgets"][0]["children"][1]["lable"] = "OK"; },
         "widget 'panel/ok': field 'lable': unknown for a button"},
        {[](json& d) { d["widgets"][0]["children"][1]["kind"] = "knob"; },
         "widget 'panel/ok': field 'kind': must be one of"},
        {[](json& d) { d["widgets"][0]["children"][0].erase("name"); },
         "widget 'panel/[0]': field 'name': missing"},
        {[](json& d) { d["widgets"][1]["children"][0].erase("color"); },
         "widget 'notice/shade': field 'color': missing"},
        {[](json& d) { d["widgets"][0]["color"][3] = 2; },
         "widget 'panel': field 'color': must hold numbers from 0 to 1"},
        {[](json& d) { d["widgets"][1]["children"][1]["fontSize"] = 1e300; },
         "widget 'notice/line': field 'fontSize': must be a number within a million of 0"},
        {[](json& d) { d["widgets"][0]["anchor"] = "middle"; },
         "widget 'panel': field 'anchor': must be one of centre, left, right"},
        {[](json& d) { d["widgets"][0]["children"][1]["fillsScreen"] = true; },
         "widget 'panel/ok': field 'fillsScreen': unknown for a button"},
        {[](json& d) { d["widgets"][0]["shown"] = "no"; },
         "widget 'panel': field 'shown': must be true or false"},
        {[](json& d) { d["widgets"][0]["children"] = 3; },
         "widget 'panel': field 'children': must be a list of widgets"},
        {[](json& d) { d["widgets"][2]["repeat"]["count"] = 1e12; },
         "widget 'level{n}': field 'repeat.count': must be from 1 to 1000"},
        {[](json& d) { d["widgets"][2]["repeat"]["count"] = 2.5; },
         "widget 'level{n}': field 'repeat.count': must be a whole number"},
        // Repeats inside repeats multiply: three levels of 1000 would be a billion widgets.
        {[](json& d) {
             // Each count of 1000 is allowed by itself; only the product is too large. The message
             // names b{n} and not c{n}, since two levels already make 1000 * 1000 widgets, far
             // over 20000.
             json inner = {{"kind", "group"}, {"name", "c{n}"}, {"repeat", {{"count", 1000}}}};
             json middle = {{"kind", "group"},
                            {"name", "b{n}"},
                            {"repeat", {{"count", 1000}}},
                            {"children", json::array({inner})}};
             d["widgets"].push_back({{"kind", "group"},
                                     {"name", "a{n}"},
                                     {"repeat", {{"count", 1000}}},
                                     {"children", json::array({middle})}});
         },
         "widget 'a{n}/b{n}': field 'repeat.count': makes the file hold more than 20000 widgets"},
        {[](json& d) { d["widgets"][1]["name"] = "panel"; },
         "widget 'panel': field 'name': another top-level widget has this name"},
        {[](json& d) { d["widgets"][1]["name"] = "a/b"; },
         "widget 'a/b': field 'name': must not hold '/'"},
        {[](json& d) { d.erase("widgets"); }, "field 'widgets': must be a list of widgets"},
        {[](json& d) { d["scale"] = 2; }, "field 'scale': unknown"},
    };
    for (const Case& c : cases) {
        // Parsed afresh for each case, so no damage carries over into the next.
        json doc = json::parse(kScreen);
        c.damage(doc);
        try {
            UiLayout::parse(doc.dump(), "assets/ui/Screen.json");
            // Reached only when parse returns, that is, when the damaged file was let through.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const LayoutError& e) {
            // Looks for the message anywhere in the text, since some cases give only its
            // beginning, such as "must be one of".
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 can match only at the very start, so this checks that the
            // file's name comes first.
            EXPECT_EQ(std::string(e.what()).rfind("assets/ui/Screen.json: ", 0), 0u) << e.what();
        }
    }
    // Text that is not whole JSON and a file that cannot be read must both arrive as LayoutError,
    // so a caller has one type to catch.
    EXPECT_THROW(UiLayout::parse("{\"widgets\": [", "x.json"), LayoutError);
    EXPECT_THROW(UiLayout::load("/nonexistent/Screen.json"), LayoutError);
}

// Runs `wire` on a new world and gives back the error's text, or an empty string when there was
// none. Since finish() is called inside the same try, the text may come from the wiring step
// itself or from the checks made once the rest is built.
std::string wiringError(const std::function<void(SceneWiring&)>& wire) {
    HeadlessWorld h;
    // "Screen" is the scene's name and "s" the file's; the messages expected below use both, so
    // they show which of the two is blamed.
    SceneWiring ui(h.world, "Screen", std::make_shared<UiLayout>(UiLayout::parse(kScreen, "s")));
    try {
        wire(ui);
        ui.finish();
    } catch (const SceneWiringError& e) {
        return e.what();
    }
    return "";
}

TEST(SceneWiring, AMissingObjectOrComponentNamesTheSceneAndTheObject) {
    EXPECT_EQ(wiringError([](SceneWiring& ui) {
                  ui.buildThrough("notice");
                  ui.ref<GameObject>("notice/nothing");
              }),
              "scene 'Screen': no object 'notice/nothing'");
    // The object exists but is an input field: a wrong component type gets its own message, which
    // names the type with its namespace.
    EXPECT_EQ(wiringError([](SceneWiring& ui) {
                  ui.buildThrough("panel");
                  ui.ref<Button>("panel/field");
              }),
              "scene 'Screen': object 'panel/field' has no engine::Button");
    EXPECT_EQ(wiringError([](SceneWiring& ui) { ui.onClick("panel/ok", [] {}); }),
              "scene 'Screen': no object 'panel/ok'");  // not built yet
    // A hook is for a widget still to be built, so its path is looked up in the layout, and the
    // message ends with the file's name, "in s".
    EXPECT_EQ(wiringError([](SceneWiring& ui) { ui.onMade("notice/holdr", [](GameObject&) {}); }),
              "scene 'Screen': no object 'notice/holdr' in s");
    EXPECT_EQ(wiringError([](SceneWiring& ui) { ui.buildThrough("popup"); }),
              "scene 'Screen': no object 'popup' in s");
    // Building through "notice" also builds "panel", which stands before it in the file, so asking
    // for "panel" afterwards is refused.
    EXPECT_EQ(wiringError([](SceneWiring& ui) {
                  ui.buildThrough("notice");
                  ui.buildThrough("panel");
              }),
              "scene 'Screen': 'panel' is built already");
    // A reference that does not survive the rest of the build.
    EXPECT_EQ(wiringError([](SceneWiring& ui) {
                  // The reference is good when it is taken and loses its object before finish(),
                  // which checks the references again.
                  ui.buildThrough("panel");
                  ui.ref<Button>("panel/ok");
                  ui.world().destroy(ui.object("panel/ok"));
              }),
              "scene 'Screen': the reference to 'panel/ok' is empty once the scene is built");
    // The wiring that must pass: the second buildThrough goes on from where the first stopped,
    // making level11 on its way to level12, and finish() makes level13.
    EXPECT_EQ(wiringError([](SceneWiring& ui) {
                  ui.buildThrough("notice");
                  ui.ref<Toggle>("notice/auto");
                  ui.buildThrough("level12");
                  ui.onClick("level12", [] {});
              }),
              "");
}

TEST(SceneWiring, BuildsInFileOrderAroundTheSceneCodeAndRunsHooksBeforeChildren) {
    HeadlessWorld h;
    SceneWiring ui(h.world, "Screen", std::make_shared<UiLayout>(UiLayout::parse(kScreen, "s")));
    std::vector<std::string> seen;
    // Set before "notice" is built. The hook runs when the object exists but its children do not,
    // so it counts 0 children, and "first" comes ahead of the shade, line, toggle and holder from
    // the file.
    ui.onMade("notice", [&](GameObject& o) {
        seen.push_back("notice with " + std::to_string(o.children().size()) + " children");
        h.world.createObject("first", &o);
    });
    h.world.createObject("before");
    EXPECT_EQ(ui.buildThrough("notice").name, "notice");
    // Created after "notice" and before finish(), so it must stand between the roots already built
    // and the three level buttons.
    h.world.createObject("between");
    int clicks = 0;
    ui.finish();
    // level13 is the last root and exists only once finish() has run. onClick hands back the
    // button, so it can be pressed at once.
    ui.onClick("level13", [&] { ++clicks; }).press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"notice with 0 children"});
    // Gathers the objects without a parent in the world's own order, which has to match the order
    // they were made in: the scene's objects and the file's, interleaved.
    std::vector<std::string> roots;
    for (GameObject* o : h.world.objects())
        if (!o->parent()) roots.push_back(o->name);
    EXPECT_EQ(roots, (std::vector<std::string>{"before", "panel", "notice", "between", "level11",
                                               "level12", "level13"}));
    EXPECT_EQ(h.world.find("notice")->children().front()->name, "first");
}

}  // namespace
