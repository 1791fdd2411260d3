/*
 * Registers the scenes in one pass, after loading the layouts: a damaged layout throws before any
 * scene is registered, and later requests find the layouts cached.
 */
#include "scenes/scenes.h"

#include "scenes/game_play_scene.h"
#include "scenes/level_selection_scene.h"
#include "scenes/loading_scene.h"
#include "scenes/login_scene.h"
#include "scenes/main_menu_scene.h"
#include "scenes/password_popup_scene.h"
#include "scenes/screen_layouts.h"

void registerGameScenes() {
    loadShippedLayouts();
    registerDemoScene();
    registerLoginScene();
    registerPasswordPopupScene();
    registerMainMenuScene();
    registerLevelSelectionScene();
    registerLoadingScene();
    registerGamePlayScene();
}
