#pragma once
// The level's counters, driven by the kits: kills, level score, shots that hit and grenades
// thrown, each shown in three text elements of the scene.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class Statistics : public engine::Component {
  public:
    using TextHandle = engine::Handle<engine::Text>;
    static engine::Handle<Statistics> instance;

    int KillEnemyCount = 0;
    TextHandle KilledEnemies, KilledEnemies1, KilledEnemies2;
    int LevelScore = 0;
    int Levelcurrentscore = 0;
    TextHandle LevellScore, LevellScore1, LevellScore2;
    int myscore = 0;
    TextHandle scores, scores1, scores2;
    int BulletCount = 0;
    TextHandle BulletCount1, BulletCount2, BulletCount3;
    int GrenadeCount = 0;
    TextHandle GrenadeCount1, GrenadeCount2, GrenadeCount3;

    const TextHandle& Scores1() const { return scores1; }
    void Scores1(TextHandle text) { scores1 = std::move(text); }

    void awake() override;

    // An enemy of the first kit died.
    void killingEnemies();
    void CoinScore();
    void LevelsScore();
    // A player's shot hit something.
    void TotalBullets();
    // A grenade throw was released.
    void TotalGrenades();

  private:
    int LevelssScore = 0;
};
