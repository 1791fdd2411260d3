#include "scenes/level_selection_scene.h"

#include <string>

#include "core/keep_across_scenes.h"
#include "levels/level_catalog.h"
#include "levels/level_selection.h"
#include "platform/audio.h"
#include "scenes/scene_building.h"

namespace {

using namespace engine;
using namespace scene_building;

constexpr const char* kBlockNames[] = {"Elite Mission", "Royale Battle", "Combat Field"};

void build(World& w, const LevelCatalog& catalog) {
    w.createObject("EventSystem").addComponent<EventSystem>();
    auto& screen = w.createObject("LevelSelection").addComponent<LevelSelection>();
    Handle<LevelSelection> s = handle(screen);
    screen.lockSprite = "lock";

    // Button sounds that play on across scenes.
    auto& sounds = w.createObject("UiSounds");
    sounds.addComponent<AudioSource>().clip = "click";
    sounds.addComponent<KeepAcrossScenes>();

    text(w, "title", "Select a level", {640, 680}, {600, 50}).fontSize = 36;
    button(w, "btn_back", "Back", {80, 670}, {120, 50}, nullptr, [s] { s->btn_back(); });

    auto& start = widget<Image>(w, "startmission", {1050, 360}, {400, 520});
    start.picture = "mission_panel";
    start.color = {0.1f, 0.15f, 0.2f, 0.9f};
    start.gameObject().addComponent<Animator>().setBool("Open", true);
    start.gameObject().setActive(false);
    screen.startmission = start.gameObject().handle();
    button(w, "playbutton", "Play", {1050, 170}, {200, 70}, &start.gameObject(),
           [s] { s->playbutton(); });

    int count = static_cast<int>(catalog.levels.size());
    for (int k = 1; k <= count; ++k) {
        int block = (k - 1) / 10, column = (k - 1) % 10;
        if (column == 0)
            text(w, "block" + std::to_string(block + 1), kBlockNames[block],
                 {430, 600.0f - block * 190}, {400, 36});
        glm::vec2 at{70.0f + column * 80, 530.0f - block * 190};
        auto& b = button(w, "levels" + std::to_string(k), std::to_string(k), at, {70, 70}, nullptr,
                         [s, k] { s->btnSelectLevel(k); });
        widget<Image>(w, "lock", at + glm::vec2(22, -22), {28, 28}, &b.gameObject()).picture =
            screen.lockSprite;
        screen.levels.push_back(handle(b));

        const LevelPlan& plan = catalog.levels[static_cast<std::size_t>(k - 1)];
        auto& mission = text(w, "MissionsSelection" + std::to_string(k),
                             "Level " + std::to_string(k) + ": " + plan.title, {1050, 520},
                             {380, 40}, &start.gameObject());
        text(w, "briefing", plan.briefing, {1050, 440}, {380, 80}, &mission.gameObject());
        mission.gameObject().setActive(false);
        screen.MissionsSelection.push_back(mission.gameObject().handle());
    }
}

}  // namespace

void registerLevelSelectionScene() { registerLevelSelectionScene(shippedLevels()); }

void registerLevelSelectionScene(std::shared_ptr<const LevelCatalog> catalog) {
    SceneRegistry::add("LevelSelection", [catalog](World& w) { build(w, *catalog); });
}
