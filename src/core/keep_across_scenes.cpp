/*
 * A static flag, set by the first awake and left set, makes each later awake destroy its own
 * object.
 */
#include "core/keep_across_scenes.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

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
