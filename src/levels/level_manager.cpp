#include "levels/level_manager.h"

#include <string>

#include "levels/preferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

void LevelManager::start() {
    if (testLevel) {
        curLevel = testLevelNum;
        Preferences::Instance().setLevel(testLevelNum);
    } else {
        curLevel = Preferences::Instance().Level();
    }
    int count = static_cast<int>(Levels.size());
    if (curLevel < 1 || curLevel > count) {
        // Only a value written from outside the game gets here; level 1 is played and stored so
        // that the rest of the scene agrees on it.
        engine::Log::error("level " + std::to_string(curLevel) + " does not exist (levels 1 to " +
                           std::to_string(count) + "); playing level 1");
        curLevel = 1;
        Preferences::Instance().setLevel(1);
    }
    // The fog is the run's, not the scene's: set it for every level, or a level of the second
    // block would leave it on for every later level.
    const bool secondBlock = curLevel >= 11 && curLevel <= 20;
    if (secondBlock && cam) cam->farClipPlane = 70;
    world().platform().fog = secondBlock;
    std::size_t index = static_cast<std::size_t>(curLevel - 1);
    if (Player && respawnPlayer) {
        if (index < playerSpawns.size() && playerSpawns[index]) {
            Player->transform().setPosition(playerSpawns[index]->transform().position());
            Player->transform().setRotation(playerSpawns[index]->transform().rotation());
        } else {
            engine::Log::error("no spawn point for level " + std::to_string(curLevel) +
                               "; the player stays where the scene put it");
        }
    }
    if (index < Levels.size() && Levels[index]) Levels[index]->setActive(true);
    engine::Log::info("level " + std::to_string(Preferences::Instance().Level()));
}
