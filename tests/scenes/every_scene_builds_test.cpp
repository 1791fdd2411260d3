// Every registered scene builds from its layout file: the scene code finds each object it wires
// and every reference it takes is set once the scene stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "scenes/scenes.h"
#include "scenes/screen_layouts.h"

TEST(SceneLayouts, EveryShippedLayoutLoadsAndEverySceneBuildsFromIt) {
    engine::Log::setEcho(false);
    EXPECT_NO_THROW(loadShippedLayouts());
    registerGameScenes();
    // Whatever the game registers, so a new screen is checked without being listed here.
    const std::vector<std::string> scenes = engine::SceneRegistry::names();
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), kFirstScene), scenes.end());
    for (const std::string& scene : scenes) {
        SaveStore::resetInMemory();
        engine::World world(engine::Services::forTests(1.7e9));
        engine::LogCapture log;
        world.loadScene(scene);
        try {
            world.frame(1.0f / 60);
        } catch (const engine::SceneWiringError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(world.sceneName(), scene);
        EXPECT_FALSE(log.containsError("")) << scene;
        // Each top-level widget of the file stands in the scene.
        for (const engine::WidgetEntry& root : shippedLayout(scene)->roots())
            EXPECT_NE(world.findIncludingHidden(root.name), nullptr) << scene << ": " << root.name;
    }
    SaveStore::resetInMemory();
}
