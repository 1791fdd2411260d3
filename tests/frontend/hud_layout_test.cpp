// The panels the play screen paints over the view itself (the mission line, the status strip, the
// tally, the minimap) keep clear of the scene's own widgets that show while playing, on a 16:9
// screen, a 20:9 phone, a 4:3 tablet and a phone with a notch: a tutorial hint or the level's
// title under the mission line would be half hidden by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "frontend/hud/hud.h"
#include "frontend/hud/level_view.h"
#include "frontend/window/screen_mapping.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"

namespace {

struct Panel {
    const char* name;
    engine::ScreenRect rect;
    engine::Anchor anchor;
};

struct Shape {
    const char* name;
    glm::vec2 window;
    frontend::SafeArea insets;
};

bool overlap(const frontend::WindowBox& a, const frontend::WindowBox& b) {
    constexpr float kSlack = 0.01f;
    return a.min.x < b.max.x - kSlack && b.min.x < a.max.x - kSlack && a.min.y < b.max.y - kSlack &&
           b.min.y < a.max.y - kSlack;
}

std::string pathOf(const engine::GameObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name : o.name;
}

TEST(HudLayout, ThePanelsOverTheViewLeaveThePlayScreensWidgetsClear) {
    engine::Log::setEcho(false);
    registerGameScenes();
    SaveStore::resetInMemory();
    SaveStore::setInt(save_keys::kLevel, 1);  // the tutorial's level
    engine::World world(engine::Services::forTests(1.7e9));
    world.loadScene("GamePlay");
    for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);

    // Every widget of the playing panel that is drawn, the hints shown one at a time included;
    // the counters the panels draw instead are switched off and never painted. The skip button
    // is left out: no level shows it.
    std::vector<const engine::Widget*> widgets;
    for (engine::GameObject* o : world.objects()) {
        const auto* w = o->getComponent<engine::Widget>();
        bool playing = false;
        for (const engine::GameObject* up = o->parent(); up; up = up->parent())
            playing = playing || up->name == "pnGamePlay";
        if (w && w->enabled() && playing && o->name != "LevelSkip") widgets.push_back(w);
    }
    ASSERT_NE(world.findIncludingHidden("pnGamePlay/tutorials1"), nullptr);
    ASSERT_GT(widgets.size(), 20u);

    const Panel panels[] = {
        {"mission line", frontend::Hud::missionRect(), frontend::Hud::kMissionAnchor},
        {"status strip", frontend::Hud::statusRect(), frontend::Hud::kStatusAnchor},
        {"tally", frontend::Hud::tallyRect(), frontend::Hud::kTallyAnchor},
        {"minimap", frontend::LevelView::minimapRect(), frontend::LevelView::kMinimapAnchor},
    };
    const Shape shapes[] = {
        {"16:9", {1280, 720}, {}},
        {"20:9", {1600, 720}, {}},
        {"4:3", {1024, 768}, {}},
        {"20:9 with a notch and a home bar", {2400, 1080}, {132, 60, 0, 63}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const frontend::ScreenMapping map(shape.window.x, shape.window.y, shape.insets);
        for (const Panel& panel : panels) {
            const frontend::WindowBox box = map.box(panel.rect, panel.anchor);
            for (const engine::Widget* w : widgets) {
                EXPECT_FALSE(overlap(box, map.box(*w)))
                    << "the " << panel.name << " covers " << pathOf(w->gameObject());
            }
        }
    }
    SaveStore::resetInMemory();
}

}  // namespace
