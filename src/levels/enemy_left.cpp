#include "levels/enemy_left.h"

#include <string>

#include "levels/game_manager.h"

engine::Handle<EnemyLeft> EnemyLeft::instance;

void EnemyLeft::awake() { instance = engine::handle(*this); }

void EnemyLeft::start() { myenemiesleft = enterTotalEnimes; }

void EnemyLeft::update() {
    // The timer is due again in every frame while the count is 0, but only the first completion
    // counts: one pending timer stands for them all, so that a frozen game (paused, or lost in
    // the moment of the last kill) does not pile up a new one every frame.
    if (myenemiesleft == 0 && !timerPending_) startRoutine(completeLater());
    if (myenemiesleft < 0) myenemiesleft = 0;
    if (finalEnemyShowText)
        finalEnemyShowText->text =
            std::to_string(myenemiesleft) + "/" + std::to_string(enterTotalEnimes);
}

void EnemyLeft::onDisable() {
    // Deactivating the object ends its timer.
    if (!gameObject().activeInHierarchy()) timerPending_ = false;
}

engine::Routine EnemyLeft::completeLater() {
    timerPending_ = true;
    co_await engine::WaitForSeconds{2};
    timerPending_ = false;
    GameManager::instance->LevelComplete();
}
