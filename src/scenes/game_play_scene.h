#pragma once
// "GamePlay": every level of the catalog, the player with the kits' weapons, the in-play panels
// and the controllers of a level.
#include <memory>

struct LevelCatalog;

// Registers the scene with the shipped levels; throws LevelDataError when they are damaged.
void registerGamePlayScene();
void registerGamePlayScene(std::shared_ptr<const LevelCatalog> catalog);
