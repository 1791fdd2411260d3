#include "levels/enemy_left.h"

#include <string>

#include "levels/game_manager.h"

engine::Handle<EnemyLeft> EnemyLeft::instance;

void EnemyLeft::awake() { instance = engine::handle(*this); }

void EnemyLeft::start() { myenemiesleft = enterTotalEnimes; }

void EnemyLeft::update() {
    // Started again every frame while the count is 0; only the first completion counts.
    if (myenemiesleft == 0) startRoutine(completeLater());
    if (myenemiesleft < 0) myenemiesleft = 0;
    if (finalEnemyShowText)
        finalEnemyShowText->text =
            std::to_string(myenemiesleft) + "/" + std::to_string(enterTotalEnimes);
}

engine::Routine EnemyLeft::completeLater() {
    co_await engine::WaitForSeconds{2};
    GameManager::instance->LevelComplete();
}
