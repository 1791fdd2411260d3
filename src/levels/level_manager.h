#pragma once
// Sets up the current level when the gameplay scene starts: shows its content, puts the player
// at its spawn point, and gives the second block its fog and short view distance.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/rendering.h"

class LevelManager : public engine::Component {
  public:
    std::vector<engine::Handle<engine::GameObject>> Levels;
    engine::Handle<engine::GameObject> Player;
    bool respawnPlayer = true;
    std::vector<engine::Handle<engine::GameObject>> playerSpawns;
    int curLevel = 0;
    bool testLevel = false;
    int testLevelNum = 1;
    engine::Handle<engine::Camera> cam;

    void start() override;
};
