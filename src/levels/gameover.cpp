/*
 * Ends the level through GameManager when a collider tagged Player enters.
 */
#include "levels/gameover.h"

#include "levels/game_manager.h"
#include "platform/physics/physics.h"

void gameover::onTriggerEnter(engine::Collider& other) {
    if (other.tag() == "Player") GameManager::instance->GameOver();
}
