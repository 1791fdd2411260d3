/*
 * Registers a builder under the name "LevelSelection" that puts the level selection scene together
 * from a level catalog and a screen layout. Both are held by shared pointers captured at
 * registration, so each build reads the same data. The builder creates the screen component first,
 * then the layout's objects, and last hands references and press handlers to the component.
 */
#include "scenes/level_selection_scene.h"

#include <string>
#include <utility>

#include "core/keep_across_scenes.h"
#include "levels/level_catalog.h"
#include "levels/level_selection.h"
#include "platform/engine/world.h"
#include "platform/services/audio.h"
#include "platform/ui/ui_layout.h"
#include "scenes/screen_layouts.h"

namespace {

using namespace engine;

void build(World& w, const LevelCatalog& catalog, const std::shared_ptr<const UiLayout>& layout) {
    SceneWiring ui(w, "LevelSelection", layout);
    w.createObject("EventSystem").addComponent<EventSystem>();
    auto& screen = w.createObject("LevelSelection").addComponent<LevelSelection>();
    // The press handlers copy this handle because they run after build has returned, when its
    // local references are gone.
    Handle<LevelSelection> s = handle(screen);
    screen.lockSprite = "lock";

    // Button sounds that play on across scenes.
    auto& sounds = w.createObject("UiSounds");
    sounds.addComponent<AudioSource>().clip = "click";
    sounds.addComponent<KeepAcrossScenes>();

    ui.buildAll();
    ui.onClick("btn_back", [s] { s->btn_back(); });
    screen.startmission = ui.ref<GameObject>("startmission");
    ui.get<Image>("startmission").gameObject().addComponent<Animator>().setBool("Open", true);
    ui.onClick("startmission/playbutton", [s] { s->playbutton(); });

    // A button per level; the mission panel tells the picked level's title and briefing.
    for (int k = 1; k <= static_cast<int>(catalog.levels.size()); ++k) {
        // Object names and handler arguments count from 1, the catalog from 0: for k = 3 the
        // button is "levels3", a press passes 3 and the plan is levels[2]. The layout must hold a
        // button and a mission text for each catalog level.
        const std::string n = std::to_string(k);
        screen.levels.push_back(ui.ref<Button>("levels" + n));
        ui.onClick("levels" + n, [s, k] { s->btnSelectLevel(k); });
        const LevelPlan& plan = catalog.levels[static_cast<std::size_t>(k - 1)];
        const std::string mission = "startmission/MissionsSelection" + n;
        ui.get<Text>(mission).text = "Level " + n + ": " + plan.title;
        ui.get<Text>(mission + "/briefing").text = plan.briefing;
        screen.MissionsSelection.push_back(ui.ref<GameObject>(mission));
    }
    ui.finish();
}

}  // namespace

void registerLevelSelectionScene() { registerLevelSelectionScene(shippedLevels()); }

// The pointer must not be null, as the builder dereferences it unchecked.
void registerLevelSelectionScene(std::shared_ptr<const LevelCatalog> catalog) {
    SceneRegistry::add("LevelSelection",
                       [catalog = std::move(catalog), layout = shippedLayout("LevelSelection")](
                           World& w) { build(w, *catalog, layout); });
}
