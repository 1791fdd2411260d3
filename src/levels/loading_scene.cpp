/*
 * Leads straight on to GamePlay, borrowing the indicator call from LevelSelection.
 */
#include "levels/loading_scene.h"

#include "levels/level_selection.h"
#include "platform/engine/world.h"

void LoadingScene::start() {
    world().clock().setTimeScale(1);
    LevelSelection::startDialog();
    world().loadScene("GamePlay");
}
