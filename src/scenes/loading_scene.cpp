/*
 * Registers the builder of the "LoadingScene" scene, which adds the LoadingScene component to a
 * new object; the layout is fetched once at registration and kept by the registered function for
 * later builds.
 */
#include "scenes/loading_scene.h"

#include "levels/loading_scene.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_layout.h"
#include "scenes/screen_layouts.h"

void registerLoadingScene() {
    engine::SceneRegistry::add("LoadingScene",
                               [layout = shippedLayout("LoadingScene")](engine::World& w) {
                                   engine::SceneWiring ui(w, "LoadingScene", layout);
                                   w.createObject("LoadingScene").addComponent<LoadingScene>();
                                   ui.finish();
                               });
}
