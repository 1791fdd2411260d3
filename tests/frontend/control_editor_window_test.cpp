// The control layout editor in a window, used as a player uses it: presses land where the
// controls are drawn, a drag moves a copy under the finger, and what is saved is what the play
// screen shows.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "window_fixture.h"

using namespace engine;

namespace {

class EditorWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
        SaveStore::setInt(save_keys::kAccept, 1);  // no consent panel in front of the menu
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    void openEditor(int width, int height) {
        open(width, height);
        world.loadScene("MainMenu");
        frames(3);
        pressAt("SettingButton");
        pressAt("settingTab/CustomizationOn");
        ASSERT_TRUE(shown("customizationPanel"));
    }
    bool shown(const std::string& path) { return world.find(path) != nullptr; }
    GameObject& object(const std::string& path) {
        GameObject* o = world.findIncludingHidden(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Where the object shows, on the window's screen.
    glm::vec2 centre(const std::string& path) {
        return object(path).getComponent<Widget>()->shownRect(window->mapping().fit()).center();
    }
    glm::vec2 onWindow(glm::vec2 screen) const { return window->mapping().toWindow(screen); }
    // A press where the object lies on screen, whatever covers it.
    void pressAt(const std::string& path) {
        click(onWindow(centre(path)));
        frames(2);
    }
    // The mouse held on `from`, moved in steps to `to` and let go there (points of the
    // window's screen).
    void dragMouse(glm::vec2 from, glm::vec2 to) {
        mouseButton(SDL_MOUSEBUTTONDOWN, onWindow(from));
        frames(1);
        glm::vec2 last = onWindow(from);
        for (int step = 1; step <= 4; ++step) {
            glm::vec2 now = onWindow(from + (to - from) * (float(step) / 4));
            mouseMove(now, now - last);
            last = now;
            frames(1);
        }
        mouseButton(SDL_MOUSEBUTTONUP, onWindow(to));
        frames(2);
    }
};

// The corner buttons lie under the editor's backdrop: a press on them stays on the backdrop
// and the editor stays open, at both window shapes.
TEST_F(EditorWindow, TheOpenEditorKeepsPressesFromTheCornerButtons) {
    for (glm::ivec2 size : {glm::ivec2{1280, 720}, glm::ivec2{800, 600}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        openEditor(size.x, size.y);
        for (const char* covered : {"SettingButton", "iInfoButton"}) {
            SCOPED_TRACE(covered);
            ASSERT_TRUE(shown(covered));
            pressAt(covered);
            EXPECT_TRUE(shown("customizationPanel"));
            EXPECT_FALSE(shown("iInfoPanel"));
            EXPECT_FALSE(shown("settingPanel"));
        }
        pressAt("customizationPanel/CustomizationSave");
        EXPECT_FALSE(shown("customizationPanel"));
        EXPECT_TRUE(shown("settingPanel"));
        window.reset();
    }
}

// A copy dragged with the mouse past the reference screen's top, on a window taller than it,
// stops at that edge: a saved place lies on the reference screen, so it shows on every window
// shape. The play screen opened after Save shows the live control where the copy was left.
TEST_F(EditorWindow, AMouseDragPastTheTopStopsAtTheReferenceEdgeAndThePlayScreenShowsIt) {
    openEditor(800, 600);  // 4:3: the screen is taller than the reference one
    const glm::vec2 jump = centre("customizationPanel/Jump");
    const glm::vec2 past = window->mapping().toScreen({400, 2});  // near the window's top
    ASSERT_GT(past.y, kScreenHeight);
    dragMouse(jump, past);
    Widget& copy = *object("customizationPanel/Jump").getComponent<Widget>();
    const ScreenRect kept = copy.rect();
    EXPECT_FLOAT_EQ(kept.y + kept.h, kScreenHeight);
    EXPECT_NEAR(copy.shownRect(window->mapping().fit()).center().x, past.x, 1.5f);
    EXPECT_EQ(SaveStore::getString("Customized6"), "true");
    pressAt("customizationPanel/CustomizationSave");
    world.loadScene("GamePlay");
    frames(3);
    EXPECT_EQ(object("pnGamePlay/Jump").transform().position(), glm::vec3(kept.center(), 0));
}

// Each of the eleven copies is grabbed and moved with the mouse where it is drawn, and the play
// screen shows every one where its copy was left.
TEST_F(EditorWindow, EveryCopyCanBeGrabbedWithTheMouseAndThePlayScreenShowsItsPlace) {
    openEditor(1280, 720);
    std::vector<std::pair<std::string, glm::vec3>> left;
    for (const std::string_view name : save_keys::kControlNames) {
        const std::string path = "customizationPanel/" + std::string(name);
        SCOPED_TRACE(path);
        const glm::vec3 home = object(path).transform().position();
        dragMouse(centre(path), centre(path) + glm::vec2{-30, 60});
        const glm::vec3 now = object(path).transform().position();
        EXPECT_NE(now, home) << "not grabbed";
        EXPECT_EQ(SaveStore::getString(save_keys::customizedKey(int(left.size()) + 1)), "true");
        left.emplace_back(name, now);
    }
    pressAt("customizationPanel/CustomizationSave");
    world.loadScene("GamePlay");
    frames(3);
    for (const auto& [name, place] : left)
        EXPECT_EQ(object("pnGamePlay/" + name).transform().position(), place) << name;
}

}  // namespace
