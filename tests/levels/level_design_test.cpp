// What every shipped level must be, played in the real gameplay scene: a safe spawn point, a
// mission that takes more than a straight walk, lost by a player who does nothing, and won by one
// who plays through the touch controls only (see tools/levels_report for the bots).
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kits/enemy.h"
#include "level_trial.h"
#include "levels/gameover.h"
#include "platform/physics/physics.h"
#include "quiet_routes.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

struct LevelCase {
    int level;
    std::string name;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEVELS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LEVELS_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every level in the plain build. Under the sanitizers, which look for memory faults rather than
// design faults, the levels that between them walk every path the thirty share: the first six
// (one per kind of ground), the first car mission, the first of each later block and the
// busiest level, at a third of the time.
std::vector<LevelCase> levelsToPlay() {
    std::vector<LevelCase> out;
    for (int n = 1; n <= 30; ++n)
        if (!kSanitized || n <= 6 || n == 10 || n == 11 || n == 21 || n == 30)
            out.push_back({n, "Level" + std::to_string(n)});
    return out;
}

class LevelDesign : public ::testing::TestWithParam<LevelCase> {};

bool within(const engine::GameObject* o, const engine::GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

float floorDistance(const glm::vec3& p, const engine::Bounds& b) {
    glm::vec2 d = glm::max(
        glm::max(glm::vec2(b.min.x - p.x, b.min.z - p.z), glm::vec2(p.x - b.max.x, p.z - b.max.z)),
        glm::vec2(0.0f));
    return glm::length(d);
}

TEST_P(LevelDesign, TheSpawnPointIsClearOfDeadlyGroundAndOutOfSightForTheFirstSecond) {
    GameWorld g;
    g.play(GetParam().level);
    engine::GameObject& player = g.object("Player");
    const glm::vec3 spawn = player.transform().position();
    int zones = 0;
    for (engine::Collider* c : g.world.colliders())
        if (c->gameObject().getComponent<gameover>() && c->gameObject().activeInHierarchy()) {
            ++zones;
            EXPECT_GE(floorDistance(spawn, c->bounds()), 8.0f);
        }
    EXPECT_GT(zones, 0) << "every level has deadly ground somewhere";
    const glm::vec3 eye{0, 0.6f, 0};
    for (int frame = 0; frame < 60; ++frame) {
        for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>()) {
            glm::vec3 from = player.transform().position() + eye;
            glm::vec3 to = e->transform().position() + eye - from;
            auto hit = engine::Physics::raycast(g.world, from, to, glm::length(to) + 1, &player);
            ASSERT_FALSE(hit && within(&hit->collider->gameObject(), &e->gameObject()))
                << e->gameObject().name << " is in sight at frame " << frame;
        }
        g.frames(1);
    }
}

TEST_P(LevelDesign, WalkingStraightForThreeSecondsInAnyDirectionDoesNotWin) {
    for (int direction = 0; direction < 8; ++direction) {
        auto o =
            level_trial::walkStraight(GetParam().level, 45.0f * static_cast<float>(direction), 3);
        EXPECT_FALSE(o.won) << "walking at " << 45 * direction << " degrees";
    }
}

// A soldier on its way somewhere that makes no way gives it up or finds another within two
// seconds; a stall that long shows as a soldier frozen against a wall or a comrade.
constexpr double kLongestStall = 2.0 + 2.0 / 60;

TEST_P(LevelDesign, APlayerWhoDoesNothingLoses) {
    auto o = level_trial::play({GetParam().level, level_trial::Player::Idle, 1, 180});
    EXPECT_TRUE(o.lost) << "still standing after " << o.seconds << " s";
    EXPECT_LE(o.longestStall, kLongestStall);
}

TEST_P(LevelDesign, ThePlayerOnTheTouchControlsCanWin) {
    // Without a gun, the touch bot's straight way is the careless one: such a level is won by
    // its quiet route and lost by the straight way (weaponless_test.cpp).
    if (hasQuietRoute(GetParam().level)) GTEST_SKIP() << "won by its quiet route";
    level_trial::Outcome o;
    std::uint32_t seed = 1;
    for (; seed <= 3 && !o.won; ++seed) {
        o = level_trial::play({GetParam().level, level_trial::Player::Touch, seed, 130});
        EXPECT_LE(o.longestStall, kLongestStall) << "seed " << seed;
    }
    EXPECT_TRUE(o.won) << "three seeds, last one " << (o.lost ? "lost" : "ran out of time")
                       << " after " << o.seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelDesign, ::testing::ValuesIn(levelsToPlay()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
