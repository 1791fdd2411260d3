// Every text of every screen fits its box: in each registered scene, each top-level panel of its
// layout shown on its own, at the reference size and at two other window sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "scenes/screen_layouts.h"
#include "window_fixture.h"

namespace {

class TextFit : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
    }
};

TEST_F(TextFit, EveryTextFitsItsBoxInEveryPanelAtEverySize) {
    const std::vector<std::string> scenes = engine::SceneRegistry::names();
    for (auto [width, height] : {std::pair{1280, 720}, {800, 600}, {1920, 1080}}) {
        window.reset();
        open(width, height);
        for (const std::string& scene : scenes) {
            // Scenes other tests of this program registered have no screen of the game.
            if (!std::filesystem::exists(std::filesystem::path(GAME_ASSETS_DIR) / "ui" /
                                         (scene + ".json")))
                continue;
            world.loadScene(scene);
            frames(2);
            const auto& roots = shippedLayout(scene)->roots();
            for (const engine::WidgetEntry& shownRoot : roots) {
                for (const engine::WidgetEntry& root : roots)
                    if (engine::GameObject* o = world.findIncludingHidden(root.name))
                        o->setActive(&root == &shownRoot);
                (void)window->fonts().takeOverflows();
                frames(1);
                for (const std::string& text : window->fonts().takeOverflows())
                    ADD_FAILURE() << width << "x" << height << " " << scene << "/" << shownRoot.name
                                  << ": \"" << text << "\" does not fit";
            }
        }
    }
}

}  // namespace
