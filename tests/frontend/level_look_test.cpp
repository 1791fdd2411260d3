#include "frontend/render/level_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "levels/level_catalog.h"

namespace {

// Every weather a level can have is seen where the scene's fog does not show it: by the sight
// limit it sets for the enemies, the haze has swallowed most of what stands there.
TEST(LevelLook, EveryWeatherIsSeenByTheEnemiesSightLimit) {
    for (const LevelWeather& w : LevelPlan::kWeathers) {
        const frontend::LevelLook look = frontend::LevelLook::of(25, w.name);
        EXPECT_GT(1 - std::exp(-look.hazeDensity * w.sight), 0.8f) << w.name;
    }
}

// Outside the levels, and on the first, the view keeps its plain daylight; the levels' looks
// differ from one level to the next.
TEST(LevelLook, LevelsHaveTheirOwnAndTheRestPlainDaylight) {
    const frontend::LevelLook plain;
    for (int level : {0, 1, 31}) {
        const frontend::LevelLook look = frontend::LevelLook::of(level, "");
        EXPECT_EQ(look.skyTop, plain.skyTop) << level;
        EXPECT_EQ(look.sunColor, plain.sunColor) << level;
        EXPECT_EQ(look.ground, plain.ground) << level;
        EXPECT_EQ(look.hazeDensity, 0.0f) << level;
    }
    const auto& plans = shippedLevels()->levels;
    for (std::size_t i = 1; i < plans.size(); ++i) {
        const auto a = frontend::LevelLook::of(int(i), plans[i - 1].weather);
        const auto b = frontend::LevelLook::of(int(i + 1), plans[i].weather);
        const bool same = a.ground == b.ground && a.facade == b.facade &&
                          a.skyHorizon == b.skyHorizon && a.wallTint == b.wallTint;
        EXPECT_FALSE(same) << "levels " << i << " and " << i + 1;
    }
}

}  // namespace
