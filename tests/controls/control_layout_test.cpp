// The control layout: editor copies save where they are dragged, loaders put the live controls
// there, for each of the eleven controls with its own keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../platform/world_fixture.h"
#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "core/save_store.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"
#include "support/memory_store.h"

using engine::GameObject;

namespace {

// The keys are spelled out here, not computed, so a control on the wrong number shows.
struct ControlCase {
    // Layout gives this name to both the copy and the live object.
    std::string name;
    std::string flagKey;
    // `on` receives the component and `control` is the object its field refers to. Layout passes
    // the same object for both.
    std::function<void(GameObject& on, GameObject& control)> addDrag;
    std::function<void(GameObject& on, GameObject& control)> addDrop;
};

// C is deduced from the member pointer, so &Jump_Drag::Jump both picks the component to add and
// the field to fill.
template <class C>
void addWithField(engine::Handle<GameObject> C::*field, GameObject& on, GameObject& control) {
    (on.addComponent<C>().*field) = control.handle();
}

// SQUAD_CASE(Jump, 6) gives the name "Jump", the flag "Customized6" and two functions that add
// Jump_Drag and Jump_Drop with their Jump field set. The trailing comma lets the expansions follow
// each other inside the braces.
#define SQUAD_CASE(NAME, NUMBER)                                                                \
    ControlCase{#NAME, "Customized" #NUMBER,                                                    \
                [](GameObject& on, GameObject& c) { addWithField(&NAME##_Drag::NAME, on, c); }, \
                [](GameObject& on, GameObject& c) { addWithField(&NAME##_Drop::NAME, on, c); }},
const std::vector<ControlCase> kControls = {SQUAD_CONTROLS(SQUAD_CASE)};
#undef SQUAD_CASE

// Index i holds number i + 1: index 5, used for jump below, is "Customized6".
const std::vector<std::string> kExpectedFlags = {
    "Customized1", "Customized2", "Customized3", "Customized4",  "Customized5", "Customized6",
    "Customized7", "Customized8", "Customized9", "Customized10", "Customized11"};
// Same order as kExpectedFlags. The spelling matters, since key() builds the coordinate keys from
// it, such as "GernadeX".
const std::vector<std::string> kExpectedNames = {"Fire",    "Zoom",   "GunChange", "GunPickup",
                                                 "GunDrop", "Jump",   "Movement",  "Reload",
                                                 "Run",     "Crouch", "Gernade"};

// The two places differ from each other and from the dragged positions, so a control that was
// moved or left alone by mistake shows.
const glm::vec3 kSceneEditor{100, 200, 0};
const glm::vec3 kSceneLive{300, 400, 5};

// One control: its draggable copy in a shown editor panel and its live control on the play
// screen, both at their scene positions.
struct Layout : HeadlessWorld {
    GameObject* copy = nullptr;
    GameObject* live = nullptr;

    explicit Layout(const ControlCase& c) {
        // The store is shared by the whole process, so it is emptied before anything is built.
        // Tests that need saved values must therefore write them after constructing a Layout.
        SaveStore::resetInMemory();
        engine::World::Building build(world);
        GameObject& panel = world.createObject("customizationPanel");
        copy = &world.createObject(c.name, &panel);
        // The image gives the copy its size, 160 x 48 by default, which decides how near to the
        // screen edge it can be dragged.
        copy->addComponent<engine::Image>();
        copy->transform().setPosition(kSceneEditor);
        c.addDrag(*copy, *copy);
        GameObject& hud = world.createObject("hud");
        live = &world.createObject(c.name, &hud);
        live->addComponent<engine::Button>();
        live->transform().setPosition(kSceneLive);
        c.addDrop(*live, *live);
    }

    // The event is only queued at first; the frame that follows delivers it, saves the keys and
    // lets the loaders run. After the return both objects can be checked.
    void drag(glm::vec2 to) {
        world.queuePointer({engine::QueuedPointerEvent::Kind::Drag, copy->handle(), to});
        frames(1);
    }
};

// Keys come in the store's order, so callers compare them with a sorted list.
std::vector<std::string> savedKeys() {
    std::vector<std::string> keys;
    for (const auto& e : SaveStore::entries()) keys.push_back(e.key);
    return keys;
}

class EachControl : public ::testing::TestWithParam<int> {
  protected:
    // The parameter is an index shared by kControls, kExpectedNames and kExpectedFlags.
    const ControlCase& control() const { return kControls[GetParam()]; }
    // For index 5, key("X") is "JumpX". It uses the expected name, not the table under test.
    std::string key(const char* axis) const { return kExpectedNames[GetParam()] + axis; }
};

}  // namespace

TEST(ControlTable, ElevenControlsInTheirFixedOrder) {
    // A fatal check, because the loop indexes the expected lists by this size and a longer table
    // would read past their end.
    ASSERT_EQ(kControls.size(), 11u);
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        EXPECT_EQ(kControls[i].name, kExpectedNames[i]);
        EXPECT_EQ(kControls[i].flagKey, kExpectedFlags[i]);
    }
}

TEST_P(EachControl, NothingStoredKeepsScenePositionsAndWritesNothing) {
    Layout l(control());
    l.frames(3);
    EXPECT_EQ(l.copy->transform().position(), kSceneEditor);
    EXPECT_EQ(l.live->transform().position(), kSceneLive);
    EXPECT_TRUE(SaveStore::entries().empty());
}

TEST_P(EachControl, ADragSavesItsOwnKeysAndMovesTheLiveControl) {
    Layout l(control());
    l.frames(1);
    l.drag({640.5f, 77.25f});

    EXPECT_EQ(l.copy->transform().position(), glm::vec3(640.5f, 77.25f, 0));
    EXPECT_EQ(SaveStore::getString(kExpectedFlags[GetParam()]), "true");
    // The default of -1 tells a missing key from a saved one, which matters most for Z, whose
    // saved value is 0.
    EXPECT_FLOAT_EQ(SaveStore::getFloat(key("X"), -1), 640.5f);
    EXPECT_FLOAT_EQ(SaveStore::getFloat(key("Y"), -1), 77.25f);
    EXPECT_FLOAT_EQ(SaveStore::getFloat(key("Z"), -1), 0.0f);
    // Only this control's four keys: the others keep their scene places.
    std::vector<std::string> expected = {kExpectedFlags[GetParam()], key("X"), key("Y"), key("Z")};
    // The flag's place in key order depends on the control: "CrouchX" sorts before "Customized10",
    // but "FireX" sorts after "Customized1".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(savedKeys(), expected);
    // The live control is placed in the same frame's every-frame step, after the drag event.
    EXPECT_EQ(l.live->transform().position(), glm::vec3(640.5f, 77.25f, 0));
}

TEST_P(EachControl, OnlyTheLiveLoaderOtherThanMovementLogsTheFlag) {
    Layout l(control());
    l.drag({10, 20});
    // Drops what the drag's own frame logged, so only the lines of the next single frame are
    // counted.
    l.log.clear();
    l.frames(1);
    int lines = 0;
    for (const auto& line : l.log.lines) lines += line.text == "true";
    // One line, not two: the copy reads the same flag but does not log it.
    EXPECT_EQ(lines, kExpectedNames[GetParam()] == "Movement" ? 0 : 1);
}

// The end of Range is exclusive, giving indexes 0 to 10.
INSTANTIATE_TEST_SUITE_P(Controls, EachControl, ::testing::Range(0, 11),
                         [](const auto& info) { return kExpectedNames[info.param]; });

TEST(ControlLayout, OnlyTheExactFlagTrueMovesAControl) {
    struct Case {
        const char* flag;
        bool moves;
    };
    const Case cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false},
                          {"yes", false}, {"", false},     {"true ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        Layout l(kControls[5]);  // jump
        SaveStore::setString("Customized6", c.flag);
        SaveStore::setFloat("JumpX", 900);
        SaveStore::setFloat("JumpY", 50);
        SaveStore::setFloat("JumpZ", 2);
        l.frames(1);
        // The flag is compared as exact text, so a different case or a trailing space leaves both
        // objects at their scene positions although all three coordinates are stored.
        EXPECT_EQ(l.live->transform().position(), c.moves ? glm::vec3(900, 50, 2) : kSceneLive);
        EXPECT_EQ(l.copy->transform().position(), c.moves ? glm::vec3(900, 50, 2) : kSceneEditor);
    }
}

TEST(ControlLayout, AFlagOfAnotherKindLeavesTheControlAlone) {
    Layout l(kControls[0]);
    // An integer 1 is not the string "true". FireX is stored as well, so a flag wrongly accepted
    // would move the control to x 900.
    SaveStore::setInt("Customized1", 1);
    SaveStore::setFloat("FireX", 900);
    l.frames(1);
    EXPECT_EQ(l.live->transform().position(), kSceneLive);
}

TEST(ControlLayout, MissingCoordinatesReadAsZeroAndFarPlacesAreKept) {
    Layout l(kControls[9]);  // crouch
    SaveStore::setString("Customized10", "true");
    SaveStore::setFloat("CrouchY", 1000);  // beyond a 720-pixel-high screen; no x, no z
    l.frames(1);
    // A missing coordinate becomes 0 instead of falling back to the scene's value, which would
    // have been x 300 and z 5.
    EXPECT_EQ(l.live->transform().position(), glm::vec3(0, 1000, 0));

    // A layout from a 1920 x 1080 screen keeps its pixels.
    SaveStore::setFloat("CrouchX", 1800);
    SaveStore::setFloat("CrouchY", 1000);
    l.frames(1);
    // Loaders apply saved places as they are. Keeping a control on the screen happens during a
    // drag, before saving.
    EXPECT_EQ(l.live->transform().position(), glm::vec3(1800, 1000, 0));
}

TEST(ControlLayout, ACrouchDragDoesNotTouchTheFireButton) {
    Layout crouch(kControls[9]);
    crouch.drag({500, 60});
    EXPECT_EQ(SaveStore::getString("Customized10"), "true");
    // Numbers 1, 10 and 11 begin alike, so these checks catch a crouch drag that writes under a
    // neighbouring number.
    EXPECT_EQ(SaveStore::getString("Customized1"), "");
    EXPECT_EQ(SaveStore::getString("Customized11"), "");
}

TEST(ControlLayout, EveryMovementOfADragIsSavedAndTheLastOneStays) {
    Layout l(kControls[5]);
    l.drag({100, 100});
    l.drag({250, 300});
    l.drag({260, 310});
    EXPECT_FLOAT_EQ(SaveStore::getFloat("JumpX"), 260);
    EXPECT_FLOAT_EQ(SaveStore::getFloat("JumpY"), 310);
    // Further frames apply the saved place again and must not shift it.
    l.frames(5);
    EXPECT_EQ(l.copy->transform().position(), glm::vec3(260, 310, 0));
    EXPECT_EQ(l.live->transform().position(), glm::vec3(260, 310, 0));
}

TEST(ControlLayout, TheDragUsesThePointerNotTheEventPosition) {
    Layout l(kControls[0]);
    l.frames(1);
    l.world.input().setPointer({700, 30});
    // The event says (5, 5) while the input's pointer is at (700, 30). The handler is called
    // directly and saves at once, so no frame is needed before the checks.
    l.copy->getComponent<Fire_Drag>()->onDrag({{5, 5}, {0, 0}});
    EXPECT_FLOAT_EQ(SaveStore::getFloat("FireX"), 700);
    EXPECT_FLOAT_EQ(SaveStore::getFloat("FireY"), 30);
}

TEST(ControlLayout, ACustomisedControlMovedElsewhereIsSetBackNextFrame) {
    Layout l(kControls[2]);
    l.drag({420, 42});
    // Both objects are moved behind the loaders' back; the next frame must restore even z, from 3
    // to the saved 0.
    l.live->transform().setPosition({1, 2, 3});
    l.copy->transform().setPosition({1, 2, 3});
    l.frames(1);
    EXPECT_EQ(l.live->transform().position(), glm::vec3(420, 42, 0));
    EXPECT_EQ(l.copy->transform().position(), glm::vec3(420, 42, 0));
}

TEST(ControlLayout, AHiddenLiveControlIsPlacedOnItsFirstFrameShownAgain) {
    Layout l(kControls[5]);
    l.live->setActive(false);
    l.drag({333, 44});
    // Set after the drag, so that staying at (7, 7, 7) for two frames proves the hidden control's
    // loader does not run. The saved place is applied once it is active again.
    l.live->transform().setPosition({7, 7, 7});
    l.frames(2);
    EXPECT_EQ(l.live->transform().position(), glm::vec3(7, 7, 7));
    l.live->setActive(true);
    l.frames(1);
    EXPECT_EQ(l.live->transform().position(), glm::vec3(333, 44, 0));
}

TEST(ControlLayout, ALoaderCreatedLaterStartsAtTheSavedPlace) {
    Layout editor(kControls[5]);
    editor.drag({123, 456});
    // A new play screen: only the saved keys carry the layout.
    std::map<std::string, engine::SaveValue, std::less<>> saved;
    // The entries are copied out first, because useMemoryStore below sets up the store for the new
    // world from this map.
    for (const auto& e : SaveStore::entries()) saved.emplace(e.key, e.value);
    HeadlessWorld play;
    useMemoryStore(saved);
    GameObject& jump = play.world.createObject("Jump");
    jump.transform().setPosition(kSceneLive);
    jump.addComponent<Jump_Drop>().Jump = jump.handle();
    play.frames(1);
    EXPECT_EQ(jump.transform().position(), glm::vec3(123, 456, 0));
}

TEST(ControlLayout, ACopyWithoutItsControlSavesNothingAndLogsTheError) {
    HeadlessWorld h;
    SaveStore::resetInMemory();
    GameObject& copy = h.world.createObject("Fire");
    copy.addComponent<engine::Image>();
    // With its field empty the component has no control to save for: the drag must write no key
    // and log an error that names the component.
    copy.addComponent<Fire_Drag>();  // control field left empty
    h.world.queuePointer({engine::QueuedPointerEvent::Kind::Drag, copy.handle(), {50, 50}});
    h.frames(1);
    EXPECT_TRUE(SaveStore::entries().empty());
    EXPECT_TRUE(h.log.containsError("Fire_Drag"));
}

TEST(ControlLayout, ADragPastTheScreenEdgeKeepsTheWholeControlOnTheScreen) {
    // The copy is 160 x 48 (the image's default): its centre stays 80 / 24 pixels from an edge.
    struct Case {
        const char* where;
        glm::vec2 pointer, kept;
    };
    // On a 1280 x 720 screen the centre may lie from 80 to 1200 in x and from 24 to 696 in y. So x
    // 1500 becomes 1280 - 80 = 1200, and y 900 becomes 720 - 24 = 696. Each axis is limited by
    // itself, and y grows upwards.
    const Case cases[] = {
        {"inside", {640, 360}, {640, 360}},
        {"past the left", {-300, 200}, {80, 200}},
        {"past the right", {1500, 200}, {1200, 200}},
        {"below", {400, -50}, {400, 24}},
        {"above", {400, 900}, {400, 696}},
        {"past a corner", {2000, -9}, {1200, 24}},
        {"on the edge", {0, 720}, {80, 696}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Layout l(kControls[0]);  // fire
        l.drag(c.pointer);
        EXPECT_EQ(l.copy->transform().position(), glm::vec3(c.kept, 0));
        // The limited position is what gets saved, not the raw pointer, so the live control lands
        // on the same spot as the copy.
        EXPECT_FLOAT_EQ(SaveStore::getFloat("FireX", -1), c.kept.x);
        EXPECT_FLOAT_EQ(SaveStore::getFloat("FireY", -1), c.kept.y);
        EXPECT_EQ(l.live->transform().position(), glm::vec3(c.kept, 0));
    }
}
