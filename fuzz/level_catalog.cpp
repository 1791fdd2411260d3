// The level file. Whatever the text, parse either throws LevelDataError or returns thirty levels
// the game can build: every number finite, sizes, hit points and ranges positive, kits 1 or 2,
// ramps and stairs walkable and of a bounded height, every ladder against a wall.
#include "levels/level_catalog.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <int N>
bool finite(const glm::vec<N, float>& v) {
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool positive(const glm::vec3& v) { return v.x > 0 && v.y > 0 && v.z > 0; }

bool usable(const LevelBox& b) { return finite(b.center) && finite(b.size) && positive(b.size); }

// A point the loader accepted lies on the arena's floor.
bool onFloor(const glm::vec3& p, const glm::vec2& arena) {
    return finite(p) && std::abs(p.x) < arena.x / 2 && std::abs(p.z) < arena.y / 2;
}

bool usable(const LevelEnemy& e, const glm::vec2& arena) {
    if (e.patrol.size() == 1 || e.patrol.size() > 16) return false;
    for (const glm::vec3& p : e.patrol)
        if (!onFloor(p, arena)) return false;
    return (e.kit == 1 || e.kit == 2) && finite(e.position) && std::isfinite(e.hp) && e.hp > 0 &&
           std::isfinite(e.damage) && e.damage >= 0 && std::isfinite(e.speed) && e.speed >= 0 &&
           std::isfinite(e.range) && e.range > 0 && std::isfinite(e.yaw) &&
           std::isfinite(e.patrolRadius) && e.patrolRadius >= 0;
}

bool usable(const LevelPlan& l) {
    if (!finite(l.arena) || l.arena.x <= 0 || l.arena.y <= 0) return false;
    if (!onFloor(l.spawnPosition, l.arena) || !std::isfinite(l.spawnYaw)) return false;
    if (l.goal.empty() || l.briefing.empty()) return false;
    // Only the car and bomb missions lead to a place, and they always do.
    const bool placed = l.mission == "Mission2" || l.mission == "Mission5";
    if (l.target.has_value() != placed || (l.target && !onFloor(*l.target, l.arena))) return false;
    for (const auto& b : l.walls)
        if (!usable(b)) return false;
    for (const auto& b : l.gameover)
        if (!usable(b)) return false;
    for (const auto& b : l.platforms)
        if (!usable(b) || b.size.x < 3 || b.size.z < 3) return false;
    for (const auto* list : {&l.ramps, &l.stairs})
        for (const LevelRamp& r : *list)
            if (!onFloor(r.from, l.arena) || !onFloor(r.to, l.arena) || !(r.to.y > r.from.y) ||
                r.to.y - r.from.y > 20 || !(r.width >= 3) || !std::isfinite(r.width) ||
                r.steps < 0 || r.steps > 100 || !usable(r.box()))
                return false;
    for (const LevelLink& k : l.links)
        if (!onFloor(k.from, l.arena) || !onFloor(k.to, l.arena) ||
            (k.kind == LevelLink::Kind::Ladder) != k.ladder.has_value() ||
            (k.ladder && !finite(*k.ladder)))
            return false;
    for (const auto& e : l.enemies)
        if (!usable(e, l.arena)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LevelCatalog catalog;
    try {
        catalog = LevelCatalog::parse(text, "levels.json");
    } catch (const LevelDataError&) {
        return 0;
    }
    if (catalog.levels.size() != LevelCatalog::kLevelCount) std::abort();
    for (const LevelPlan& level : catalog.levels)
        if (!usable(level)) std::abort();
    return 0;
}
