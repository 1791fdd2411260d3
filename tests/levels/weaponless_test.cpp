// The levels without a gun (the car and the bomb) are won by the way the player goes, not by
// luck: the designer's quiet route, walked with its waits, wins on nearly every seed, and the
// careless straight dash (the touch bot's shortest way to the car or the bomb place) loses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "level_trial.h"
#include "platform/engine/random.h"
#include "quiet_routes.h"

namespace {

struct RouteRun {
    bool won = false, lost = false;
    double seconds = 0;
    float hitPoints = 0;
};

// The player walks the route at walking pace, as the movement pad full ahead walks it, facing
// where it goes.
RouteRun walkRoute(int level, std::uint32_t seed, const std::vector<RouteStep>& route, bool trace) {
    GameWorld g;
    engine::Random::seed(seed);
    g.play(level);
    engine::GameObject& player = g.object("Player");
    auto* health = player.getComponent<kits::PlayerHealth>();
    std::size_t next = 0;
    double waitUntil = -1, t = 0;
    const double frame = 1.0 / 60;
    while (!g.gm().isCompleted && !g.gm().isOver && t < 70) {
        float ahead = 0;
        if (next < route.size()) {
            const RouteStep& s = route[next];
            glm::vec3 at = player.transform().position();
            glm::vec2 to{s.x - at.x, s.z - at.z};
            if (waitUntil >= 0) {
                if (t >= waitUntil) waitUntil = -1, ++next;
            } else if (glm::length(to) < 0.5f) {
                waitUntil = t + s.wait;
            } else {
                player.transform().setEulerAngles({0, glm::degrees(std::atan2(to.x, to.y)), 0});
                ahead = 1;
            }
        }
        g.world.input().setAxis("Vertical", ahead);
        g.frames(1);
        t += frame;
        if (trace && std::fmod(t, 2.0) < frame) {
            glm::vec3 p = player.transform().position();
            std::printf("t=%.0f me %.0f,%.0f hp %.0f step %zu:", t, p.x, p.z,
                        health ? health->hitPoints : 0, next);
            for (kits::Enemy* e : g.world.findObjectsOfType<kits::Enemy>()) {
                glm::vec3 q = e->transform().position();
                std::printf(" [%s %.0f,%.0f %s]", e->gameObject().name.c_str(), q.x, q.z,
                            kits::stateName(e->state()));
            }
            std::printf("\n");
        }
    }
    RouteRun r;
    r.won = g.gm().isCompleted && !g.gm().isOver;
    r.lost = g.gm().isOver && !g.gm().isCompleted;
    r.seconds = t;
    r.hitPoints = health ? health->hitPoints : 0;
    return r;
}

class Weaponless : public ::testing::TestWithParam<QuietRoute> {};

TEST_P(Weaponless, TheQuietRouteWinsOnEverySeed) {
    const QuietRoute& c = GetParam();
    const bool trace = std::getenv("ROUTE_TRACE") != nullptr;
    // ROUTE_TRACE=N walks N seeds and prints where everyone is, for the designer at work.
    const int seeds = trace ? std::atoi(std::getenv("ROUTE_TRACE")) : 5;
    for (std::uint32_t seed = 1; seed <= std::uint32_t(seeds); ++seed) {
        RouteRun r = walkRoute(c.level, seed, c.route, trace);
        if (trace)
            std::printf("seed %u: %s at %.1f s, %.0f hp left\n", seed,
                        r.won ? "won" : (r.lost ? "lost" : "neither"), r.seconds, r.hitPoints);
        EXPECT_TRUE(r.won) << "seed " << seed << (r.lost ? ": lost" : ": not over") << " at "
                           << r.seconds << " s";
    }
}

TEST_P(Weaponless, TheStraightDashLoses) {
    const QuietRoute& c = GetParam();
    if (!c.dashLoses) GTEST_SKIP() << "the straight dash still gets through here";
    int careless = 0;
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        careless += level_trial::play({c.level, level_trial::Player::Touch, seed, 70}).won;
    EXPECT_LE(careless, 1) << "the straight dash won " << careless << " of 3";
}

INSTANTIATE_TEST_SUITE_P(Shipped, Weaponless, ::testing::ValuesIn(quietRoutes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
