#include "scenes/scenes.h"

#include "scenes/game_play_scene.h"
#include "scenes/level_selection_scene.h"
#include "scenes/loading_scene.h"

void registerGameScenes() {
    registerDemoScene();
    registerLevelSelectionScene();
    registerLoadingScene();
    registerGamePlayScene();
}
