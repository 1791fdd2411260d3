/*
 * Builds the scene in its constructor and leaves time to the caller, who advances it and then
 * reads the result from the two end panels. Mission tests derive from it and add their own objects
 * before running the first frame.
 */
#pragma once
// A small headless level: a level controller with its end panels, a player and an in-memory save
// store, for the mission and tutorial components.
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "levels/game_manager.h"
#include "levels/level_manager.h"
#include "platform/world_fixture.h"

struct MissionWorld : HeadlessWorld {
    GameManager* gm = nullptr;
    engine::GameObject* player = nullptr;
    engine::GameObject* pnGameOver = nullptr;
    engine::GameObject* pnLevelComplete = nullptr;

    explicit MissionWorld(int level = 1) {
        // The store is cleared first so no progress leaks in from another test, and the level is
        // written before the level manager exists to read it.
        SaveStore::resetInMemory();
        SaveStore::setInt(save_keys::kLevel, level);
        auto& lm = world.createObject("LevelManager").addComponent<LevelManager>();
        lm.respawnPlayer = false;
        for (int i = 1; i <= 3; ++i) {
            engine::GameObject& l = world.createObject("Levels" + std::to_string(i));
            l.setActive(false);
            lm.Levels.push_back(l.handle());
        }
        gm = &world.createObject("GameManager").addComponent<GameManager>();
        gm->levelManager = engine::handle(lm);
        pnGameOver = &hidden("pnGameOver");
        pnLevelComplete = &hidden("pnLevelComplete");
        gm->pnGameOver = pnGameOver->handle();
        gm->pnLevelComplete = pnLevelComplete->handle();
        player = &world.createObject("Player");
        player->tag = "Player";
    }

    engine::GameObject& hidden(const std::string& name, engine::GameObject* parent = nullptr) {
        engine::GameObject& o = world.createObject(name, parent);
        o.setActive(false);
        return o;
    }
    // Sixty frames make a second. Adding 0.5 rounds to the nearest frame, since a product such as
    // 14.9 * 60 may land just under 894 and be cut to 893.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    // Each check looks at both panels, so if both were shown at once, none of the three would be
    // true.
    bool won() const { return pnLevelComplete->activeSelf() && !pnGameOver->activeSelf(); }
    bool lost() const { return pnGameOver->activeSelf() && !pnLevelComplete->activeSelf(); }
    bool undecided() const { return !pnGameOver->activeSelf() && !pnLevelComplete->activeSelf(); }
};
