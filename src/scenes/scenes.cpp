#include "scenes/scenes.h"

void registerGameScenes() { registerDemoScene(); }
