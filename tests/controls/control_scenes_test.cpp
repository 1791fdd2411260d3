// The movable controls in the real scenes: the editor panels of the main menu and the level, the
// live controls of the play screen, the auto-fire switch and the speed keys.
#include <gtest/gtest.h>

#include <string>

#include "../platform/world_fixture.h"
#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "controls/control_layout.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "menu/main_menu_ui.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"
#include "scenes/screen_layouts.h"

using engine::GameObject;
using engine::QueuedPointerEvent;

namespace {

struct Game : HeadlessWorld {
    Game() : HeadlessWorld() {
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kAccept, 1);  // no consent panel in front of the menu
        static bool registered = (registerGameScenes(), true);
        (void)registered;
    }
    ~Game() { SaveStore::resetInMemory(); }
    void enter(const std::string& scene) {
        world.loadScene(scene);
        frames(3);
        ASSERT_EQ(world.sceneName(), scene);
    }
    GameObject& at(const std::string& path) {
        GameObject* o = world.findIncludingHidden(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    void click(const std::string& path) {
        world.queuePointer({QueuedPointerEvent::Kind::Click, at(path).handle(), {0, 0}});
        frames(1);
    }
    void drag(const std::string& path, glm::vec2 to) {
        world.queuePointer({QueuedPointerEvent::Kind::Drag, at(path).handle(), to});
        frames(1);
    }
    glm::vec3 position(const std::string& path) { return at(path).transform().position(); }
};

glm::vec3 homeOf(const controls::ControlHome& h) { return {h.at.x, h.at.y, 0}; }

const controls::ControlHomes& shippedHomes() {
    static const controls::ControlHomes homes = controls::homesIn(*shippedLayout("GamePlay"));
    return homes;
}

}  // namespace

TEST(ControlHomes, FollowTheControlNumbers) {
    const controls::ControlHomes& homes = shippedHomes();
    ASSERT_EQ(homes.size(), save_keys::kControlNames.size());
    for (std::size_t i = 0; i < homes.size(); ++i)
        EXPECT_EQ(homes[i].name, save_keys::kControlNames[i]);
    EXPECT_THROW(controls::home(homes, "HealthPack"), std::out_of_range);
}

TEST(ControlHomes, AreThePlacesSizesAndCaptionsOfThePlayScreensLayout) {
    // Spelled out: the layout file moved one of them, or the reading of it went wrong.
    struct Case {
        const char* name;
        const char* caption;
        glm::vec2 at, size;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const controls::ControlHome& h = controls::home(shippedHomes(), c.name);
        EXPECT_EQ(h.caption, c.caption);
        EXPECT_EQ(h.at, c.at);
        EXPECT_EQ(h.size, c.size);
    }
}

TEST(ControlScenes, EveryLiveControlHasItsLoaderAndSitsWhereItsCopyDoes) {
    Game g;
    g.enter("GamePlay");
    for (const auto& h : shippedHomes()) {
        SCOPED_TRACE(h.name);
        GameObject& live = g.at(std::string("pnGamePlay/") + h.name);
        EXPECT_TRUE(live.activeInHierarchy());
        EXPECT_NE(live.getComponent<ControlDrop>(), nullptr);
        GameObject& copy = g.at(std::string("customizationPanel/") + h.name);
        EXPECT_NE(copy.getComponent<ControlDrag>(), nullptr);
        EXPECT_EQ(live.transform().position(), homeOf(h));
        EXPECT_EQ(copy.transform().position(), homeOf(h));
    }
    EXPECT_TRUE(SaveStore::getString("Customized1").empty());
}

TEST(ControlScenes, APlayScreenWithoutOneOfTheControlsIsAWiringErrorNamingIt) {
    // Both the homes of the editor and the loaders of the live controls need every control.
    for (std::string_view missing : save_keys::kControlNames) {
        SCOPED_TRACE(std::string(missing));
        std::string children;
        for (std::string_view name : save_keys::kControlNames)
            if (name != missing)
                children += std::string(children.empty() ? "" : ",") +
                            R"({"kind": "image", "name": ")" + std::string(name) +
                            R"(", "at": [10, 10], "size": [10, 10]})";
        auto layout = std::make_shared<const engine::UiLayout>(engine::UiLayout::parse(
            R"({"widgets": [{"kind": "group", "name": "pnGamePlay", "children": [)" + children +
                "]}]}",
            "play.json"));
        const std::string object = "'pnGamePlay/" + std::string(missing) + "'";
        try {
            controls::homesIn(*layout);
            ADD_FAILURE() << "no error for the homes";
        } catch (const engine::SceneWiringError& e) {
            EXPECT_EQ(std::string(e.what()), "play.json: no object " + object);
        }
        HeadlessWorld h;
        engine::SceneWiring ui(h.world, "GamePlay", layout);
        ui.buildAll();
        try {
            controls::addLoaders(ui, "pnGamePlay");
            ADD_FAILURE() << "no error for the loaders";
        } catch (const engine::SceneWiringError& e) {
            EXPECT_EQ(std::string(e.what()), "scene 'GamePlay': no object " + object);
        }
    }
}

TEST(ControlScenes, ADragInTheLevelEditorMovesTheLiveControlWhileTheEditorIsOpen) {
    Game g;
    g.enter("GamePlay");
    g.click("SettingOn");
    g.click("CustomizationOn");
    ASSERT_TRUE(g.at("customizationPanel").activeInHierarchy());
    g.drag("customizationPanel/Jump", {300, 500});
    EXPECT_EQ(SaveStore::getString("Customized6"), "true");
    EXPECT_EQ(g.position("customizationPanel/Jump"), glm::vec3(300, 500, 0));
    EXPECT_EQ(g.position("pnGamePlay/Jump"), glm::vec3(300, 500, 0));
    EXPECT_EQ(g.position("pnGamePlay/Fire"), homeOf(controls::home(shippedHomes(), "Fire")));
}

TEST(ControlScenes, SaveAndBackCloseTheEditorOnTheSameLayout) {
    // The menu's Back button sits on the settings tab, behind the editor: its handler is called.
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "SetingBack" : "CustomizationSave");
        Game g;
        g.enter("MainMenu");
        g.click("SettingButton");
        g.click("CustomizationOn");
        g.drag("customizationPanel/Crouch", {700, 450});
        if (back)
            g.world.findObjectOfType<MainMenuUI>()->SetingBack();
        else
            g.click("CustomizationSave");
        g.frames(1);
        EXPECT_FALSE(g.at("customizationPanel").activeInHierarchy());
        g.enter("GamePlay");
        EXPECT_EQ(g.position("pnGamePlay/Crouch"), glm::vec3(700, 450, 0));
        EXPECT_EQ(SaveStore::getString("Customized10"), "true");
        EXPECT_FLOAT_EQ(SaveStore::getFloat("CrouchX"), 700);
        // The menu's copy starts there too the next time the editor opens.
        g.enter("MainMenu");
        g.click("SettingButton");
        g.click("CustomizationOn");
        EXPECT_EQ(g.position("customizationPanel/Crouch"), glm::vec3(700, 450, 0));
    }
}

TEST(ControlScenes, TheAutoFireSwitchStartsHiddenAndOff) {
    Game g;
    g.enter("GamePlay");
    GameObject& sw = g.at("pnGamePlay/autoFire");
    EXPECT_FALSE(sw.activeSelf());
    EXPECT_FALSE(sw.getComponent<engine::Toggle>()->isOn);
}

TEST(ControlScenes, SpeedKeysWorkInALevelEvenWhilePaused) {
    Game g;
    g.enter("GamePlay");
    g.world.input().pressKey("8");
    g.frames(1);
    EXPECT_FLOAT_EQ(g.world.clock().timeScale(), 0.05f);
    g.click("btn_pause");
    ASSERT_TRUE(g.at("pnPause").activeInHierarchy());
    ASSERT_FLOAT_EQ(g.world.clock().timeScale(), 0);
    g.world.input().pressKey("9");
    g.frames(1);
    EXPECT_FLOAT_EQ(g.world.clock().timeScale(), 0.3f);
    EXPECT_TRUE(g.at("pnPause").activeInHierarchy());
}

TEST(ControlScenes, TheOpenEditorKeepsPressesFromEveryButtonBehindIt) {
    // Pressed where each shown button is drawn: a press reaches the editor (its backdrop, a
    // copy, its Save button) and never a button behind it, in the menu's and the level's editor.
    struct Case {
        const char* scene;
        const char* open[2];
    };
    for (const Case& c : {Case{"MainMenu", {"SettingButton", "CustomizationOn"}},
                          Case{"GamePlay", {"SettingOn", "CustomizationOn"}}}) {
        SCOPED_TRACE(c.scene);
        Game g;
        g.enter(c.scene);
        for (const char* b : c.open) g.click(b);
        GameObject& editor = g.at("customizationPanel");
        ASSERT_TRUE(editor.activeInHierarchy());
        auto inEditor = [&](const GameObject* o) {
            for (; o; o = o->parent())
                if (o == &editor) return true;
            return false;
        };
        int behind = 0;
        for (GameObject* o : g.world.objects()) {
            auto* button = o->getComponent<engine::Button>();
            if (!button || !o->activeInHierarchy() || inEditor(o)) continue;
            ++behind;
            GameObject* hit = g.world.hitTest(button->rect().center());
            EXPECT_TRUE(!hit || inEditor(hit)) << o->name << " takes presses through the editor";
        }
        EXPECT_GT(behind, 0);
        for (const auto& h : shippedHomes()) {
            GameObject& copy = g.at("customizationPanel/" + h.name);
            EXPECT_EQ(g.world.hitTest(copy.getComponent<engine::Widget>()->rect().center()), &copy)
                << h.name;
        }
        GameObject& save = g.at("customizationPanel/CustomizationSave");
        EXPECT_EQ(g.world.hitTest(save.getComponent<engine::Button>()->rect().center()), &save);
    }
}

TEST(ControlScenes, ACopyDroppedOnTheSaveButtonMovesOffItTheShortestWay) {
    // Save lies over the copies, so a copy left under it could not be grabbed again.
    struct Case {
        const char* scene;
        const char* open;
        glm::vec2 drop, kept;
    };
    const Case cases[] = {
        // Run is 110 x 80. The menu's Save is 240 x 60 at (640, 180): below is nearest from a
        // little under its middle, above from a little over it.
        {"MainMenu", "SettingButton", {640, 170}, {640, 110}},
        {"MainMenu", "SettingButton", {640, 190}, {640, 250}},
        // The level's Save sits there too: a side from near an end, and up from over the middle.
        {"GamePlay", "SettingOn", {530, 180}, {465, 180}},
        {"GamePlay", "SettingOn", {640, 160}, {640, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.drop.x));
        Game g;
        g.enter(c.scene);
        g.click(c.open);
        g.click("CustomizationOn");
        g.drag("customizationPanel/Run", c.drop);
        EXPECT_EQ(g.position("customizationPanel/Run"), glm::vec3(c.kept, 0));
        EXPECT_FLOAT_EQ(SaveStore::getFloat("RunX"), c.kept.x);
        EXPECT_FLOAT_EQ(SaveStore::getFloat("RunY"), c.kept.y);
        GameObject& run = g.at("customizationPanel/Run");
        EXPECT_EQ(g.world.hitTest(run.getComponent<engine::Widget>()->rect().center()), &run);
    }
}

TEST(ControlScenes, TheEditorsMarkThePlayScreensFixedButtonsAndKeepCopiesOffThem) {
    const std::vector<controls::FixedButton> fixed =
        controls::fixedButtonsIn(*shippedLayout("GamePlay"));
    std::vector<std::string> names;
    names.reserve(fixed.size());
    for (const controls::FixedButton& b : fixed) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"HealthPack", "btn_pause", "SettingOn",
                                               "btnOpenBriefing"}));
    // The drop copy is 110 x 60; it keeps off the other copies as well. Pause (1200-1270 x 645-705)
    // and settings (1070-1190) share the top right corner, health is 40-180 x 290-370.
    struct Case {
        const char* where;
        glm::vec2 drop, kept;
    };
    const Case cases[] = {
        {"on pause and settings", {1230, 680}, {1225, 615}},
        // Above it the briefing button (420-480) leaves no room, below it the joystick's copy
        // (60-280 x 20-240): so to its right.
        {"on the health button", {110, 340}, {235, 340}},
        {"past the top edge over settings", {1130, 760}, {1130, 615}},
        {"clear of them", {700, 450}, {700, 450}},
    };
    for (const char* scene : {"MainMenu", "GamePlay"}) {
        Game g;
        g.enter(scene);
        g.click(std::string(scene) == "MainMenu" ? "SettingButton" : "SettingOn");
        g.click("CustomizationOn");
        for (const std::string& name : names)
            EXPECT_TRUE(g.at("customizationPanel/fixed" + name).activeInHierarchy()) << name;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scene) + " " + c.where);
            g.drag("customizationPanel/GunDrop", c.drop);
            EXPECT_EQ(g.position("customizationPanel/GunDrop"), glm::vec3(c.kept, 0));
        }
    }
}

TEST(ControlScenes, ACopyDroppedOnAnotherMovesOffIt) {
    Game g;
    g.enter("MainMenu");
    g.click("SettingButton");
    g.click("CustomizationOn");
    // Crouch (110 x 80) on the middle of the joystick (60-280 x 20-240): beside its right
    // edge, and up clear of the pick-up copy (285-405 x 40-100).
    const std::string& hint =
        g.at("customizationPanel/customizationHint").getComponent<engine::Text>()->text;
    const std::string laidOut = hint;
    g.drag("customizationPanel/Crouch", {200, 130});
    EXPECT_EQ(g.position("customizationPanel/Crouch"), glm::vec3(335, 140, 0));
    // While the finger is on a taken place the hint says why the copy is not under it; once the
    // finger is on a free one, and when the drop ends, the hint is the panel's own again.
    EXPECT_EQ(hint, ControlDrag::kTakenHint);
    g.drag("customizationPanel/Crouch", {700, 450});
    EXPECT_NE(hint, ControlDrag::kTakenHint);
    g.drag("customizationPanel/Crouch", {200, 130});
    EXPECT_EQ(hint, ControlDrag::kTakenHint);
    g.world.queuePointer({QueuedPointerEvent::Kind::EndDrag,
                          g.at("customizationPanel/Crouch").handle(),
                          {200, 130}});
    g.frames(1);
    EXPECT_EQ(hint, laidOut);
    g.enter("GamePlay");
    EXPECT_EQ(g.position("pnGamePlay/Crouch"), glm::vec3(335, 140, 0));
}
