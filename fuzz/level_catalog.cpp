// The level file. Whatever the text, parse either throws LevelDataError or returns thirty levels
// the game can build: every number finite, sizes, hit points and ranges positive, kits 1 or 2.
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

bool usable(const LevelEnemy& e) {
    return (e.kit == 1 || e.kit == 2) && finite(e.position) && std::isfinite(e.hp) && e.hp > 0 &&
           std::isfinite(e.damage) && e.damage >= 0 && std::isfinite(e.speed) && e.speed >= 0 &&
           std::isfinite(e.range) && e.range > 0;
}

bool usable(const LevelPlan& l) {
    if (!finite(l.arena) || l.arena.x <= 0 || l.arena.y <= 0) return false;
    if (!finite(l.spawnPosition) || !std::isfinite(l.spawnYaw)) return false;
    for (const auto& b : l.walls)
        if (!usable(b)) return false;
    for (const auto& b : l.gameover)
        if (!usable(b)) return false;
    for (const auto& e : l.enemies)
        if (!usable(e)) return false;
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
