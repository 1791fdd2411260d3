#pragma once
// "LevelSelection": thirty level buttons in three blocks, the picked level's mission panel and
// the play and back buttons.
#include <memory>

struct LevelCatalog;

// Registers the scene with the shipped levels; throws LevelDataError when they are damaged.
void registerLevelSelectionScene();
void registerLevelSelectionScene(std::shared_ptr<const LevelCatalog> catalog);
