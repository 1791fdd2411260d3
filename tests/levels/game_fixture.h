#pragma once
// A headless world with the level scenes registered, an empty in-memory save store and a set
// wall clock, stepped at 60 frames a second.
#include <gtest/gtest.h>

#include <string>

#include "core/keep_across_scenes.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "levels/game_manager.h"
#include "levels/level_catalog.h"
#include "levels/preferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"
#include "scenes/game_play_scene.h"
#include "scenes/level_selection_scene.h"
#include "scenes/loading_scene.h"

inline constexpr double kNow = 1.7e9;

struct GameWorld {
    engine::World world{engine::Services::forTests(kNow)};
    engine::LogCapture log;

    GameWorld() {
        engine::Log::setEcho(false);
        SaveStore::resetInMemory();
        KeepAcrossScenes::created = false;
        static bool registered = [] {
            registerGamePlayScene();
            registerLevelSelectionScene();
            registerLoadingScene();
            // The main menu is another screen's; a blank stand-in is enough to arrive in.
            if (!engine::SceneRegistry::find("MainMenu"))
                engine::SceneRegistry::add("MainMenu", [](engine::World&) {});
            return true;
        }();
        (void)registered;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60);
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

    // Loads the scene and runs its first frame.
    void enter(const std::string& scene) {
        world.loadScene(scene);
        frames(2);
    }
    // The gameplay scene on `level`, its level content awake.
    void play(int level) {
        SaveStore::setInt(save_keys::kLevel, level);
        enter("GamePlay");
        frames(1);
    }

    bool shown(const std::string& path) const { return world.find(path) != nullptr; }
    engine::GameObject& object(const std::string& path) const {
        engine::GameObject* o = world.findIncludingHidden(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& component(const std::string& path) const {
        T* t = object(path).getComponent<T>();
        if (!t) throw std::runtime_error("no such component on " + path);
        return *t;
    }
    const std::string& text(const std::string& path) const {
        return component<engine::Text>(path).text;
    }
    // Presses a shown button, as a click does.
    void click(const std::string& path) {
        engine::GameObject* o = world.find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        o->getComponent<engine::Button>()->press();
    }
    GameManager& gm() { return *GameManager::instance; }
    int savedInt(std::string_view key) const { return SaveStore::getInt(key); }
};
