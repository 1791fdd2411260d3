#include "scenes/loading_scene.h"

#include "core/loading_scene.h"
#include "scenes/scene_building.h"

namespace {

void build(engine::World& w) {
    w.createObject("LoadingScene").addComponent<LoadingScene>();
    scene_building::text(w, "loadingText", "Loading...", {640, 360}, {400, 60}).fontSize = 40;
}

}  // namespace

void registerLoadingScene() { engine::SceneRegistry::add("LoadingScene", build); }
