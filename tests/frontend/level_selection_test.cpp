#include <gtest/gtest.h>

#include "core/keep_across_scenes.h"
#include "core/save_store.h"
#include "scenes/level_selection_scene.h"
#include "window_fixture.h"

namespace {

class LevelSelectionWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        SaveStore::resetInMemory();
        KeepAcrossScenes::created = false;
        registerLevelSelectionScene();
    }
};

// The screen a player meets first in a level: pressing the first level's button in the window
// opens the start panel over the level list.
TEST_F(LevelSelectionWindow, ALevelButtonOpensTheStartPanel) {
    open();
    world.loadScene("LevelSelection");
    frames(2);
    engine::GameObject* panel = world.findIncludingHidden("startmission");
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->activeInHierarchy());
    const glm::vec2 inPanel = at({1050, 300});
    const glm::ivec3 before = picture().at(inPanel);

    click(at({70, 530}));  // "levels1"
    frames(2);

    EXPECT_TRUE(panel->activeInHierarchy());
    // The panel's colour, laid over what was there.
    const glm::vec4 colour = panel->getComponent<engine::Image>()->color;
    const glm::vec4 expected = glm::mix(glm::vec4(glm::vec3(before) / 255.0f, 1), colour, colour.a);
    const glm::ivec3 after = picture().at(inPanel);
    EXPECT_TRUE(looksLike(after, {glm::vec3(expected), 1}))
        << after.x << "," << after.y << "," << after.z;
    EXPECT_NE(after, before);
}

}  // namespace
