#include "core/keep_across_scenes.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/world.h"

bool KeepAcrossScenes::created = false;

void KeepAcrossScenes::awake() {
    engine::Log::info("Dont destroy : " + gameObject().name);
    if (created) {
        world().destroy(gameObject());
        return;
    }
    world().dontDestroyOnLoad(gameObject());
    created = true;
}
