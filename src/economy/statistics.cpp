/*
 * Counts what happens in a level and writes each new total into whichever of its three texts the
 * scene has set. A kill drives a chain: killingEnemies raises its count, CoinScore reads the saved
 * balance again, and LevelsScore adds 100 to 149 points and saves the running sum.
 */
#include "economy/statistics.h"

#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/random.h"

engine::Handle<Statistics> Statistics::instance;

namespace {

// Texts the scene leaves unset show nothing.
void show(int value, std::initializer_list<const Statistics::TextHandle*> texts) {
    std::string shown = std::to_string(value);
    for (const auto* t : texts)
        if (*t) (*t)->text = shown;
}

}  // namespace

void Statistics::awake() { instance = engine::handle(*this); }

void Statistics::killingEnemies() {
    ++KillEnemyCount;
    CoinScore();
    LevelsScore();
    show(KillEnemyCount, {&KilledEnemies, &KilledEnemies1, &KilledEnemies2});
}

void Statistics::CoinScore() {
    myscore = SaveStore::getInt(save_keys::kScore);
    show(myscore, {&scores, &scores1, &scores2});
}

void Statistics::LevelsScore() {
    int points = engine::Random::range(100, 149);
    LevelScore += points;
    Levelcurrentscore = points;
    // The sum replaces the saved value instead of adding to it: a first kill worth 120 points,
    // with LevelScore still 0, leaves 120 whatever was stored before.
    SaveStore::setInt(save_keys::kDiamond, LevelScore);
    LevelssScore = SaveStore::getInt(save_keys::kDiamond);
    show(LevelssScore, {&LevellScore, &LevellScore1, &LevellScore2});
    Levelcurrentscore = 0;
}

void Statistics::TotalBullets() {
    ++BulletCount;
    show(BulletCount, {&BulletCount1, &BulletCount2, &BulletCount3});
}

void Statistics::TotalGrenades() {
    ++GrenadeCount;
    show(GrenadeCount, {&GrenadeCount1, &GrenadeCount2, &GrenadeCount3});
}
