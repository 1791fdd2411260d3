/*
 * Reads the level file into `LevelPlan` values and derives from a plan the shapes that walking and
 * sight need. `load()` reads the bytes, `parse()` checks the document, and a `LevelReader` per
 * level checks the fields; the first fault throws a `LevelDataError` naming the source, the level
 * and the field. The order within `level()` matters: the arena comes before the points inside it,
 * and the solid parts before the links and cover spots tested against them. The geometry methods
 * at the end rely on these checks, for example that a ramp rises from `from` to `to` along one
 * axis.
 */
#include "levels/level_catalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using nlohmann::json;

// More would only be a typing slip; the walkers go round them every lap.
constexpr std::size_t kMaxPatrolPoints = 16;
// Past these a level is a walkover or a wall: soldiers that never hurt, or kill in a volley.
constexpr float kLeastDifficulty = 0.25f;
// The message in `level()` spells both limits out, so a change here needs a change there.
constexpr float kMostDifficulty = 4;
// Every soldier weighs every spot when it looks for cover; more would cost frames.
constexpr std::size_t kMaxCoverSpots = 64;

// A ladder or a drop: its ends stand this close to a walkable top, fall at least this far, drop
// at most this far and lie at most this far apart across the ground.
constexpr float kOnTop = 0.3f;
// The messages in `links()` and `ramps()` spell out this and the next three limits as 0.5, 8, 3
// and 20. Change them together.
constexpr float kLeast = 0.5f;
constexpr float kHighestDrop = 8;
constexpr float kLinkSpan = 3;
constexpr float kHighestRamp = 20;

// Looks at x and z only, edges included; the caller compares the heights.
bool over(const glm::vec3& p, const glm::vec3& centre, const glm::vec3& size) {
    return std::abs(p.x - centre.x) <= size.x / 2 && std::abs(p.z - centre.z) <= size.z / 2;
}

// Whether `p` stands on the ground, or on the top of a wall, a platform, a ramp or stairs.
bool standsOnSomething(const LevelPlan& s, const glm::vec3& p) {
    // The ground is y = 0, the top of the box that `floor()` returns.
    if (std::abs(p.y) <= kOnTop) return true;
    for (const auto* list : {&s.walls, &s.platforms})
        for (const LevelBox& b : *list)
            if (over(p, b.center, b.size) && std::abs(b.center.y + b.size.y / 2 - p.y) <= kOnTop)
                return true;
    for (const auto* list : {&s.ramps, &s.stairs})
        for (const LevelRamp& r : *list) {
            const LevelBox b = r.box();
            if (!over(p, b.center, b.size)) continue;
            // Finds the height of the slope under `p`. On a ramp from (0, 0, 0) to (10, 4, 0), a
            // point at x = 5 has t = 0.5 and a surface height of 2. The division is sound because
            // `ramps()` refuses a ramp without a run.
            const int a = r.axis();
            const float t = std::clamp((p[a] - r.from[a]) / (r.to[a] - r.from[a]), 0.0f, 1.0f);
            // The extra step height is for stairs, whose treads lie off the straight line between
            // the two ends.
            if (std::abs(r.from.y + (r.to.y - r.from.y) * t - p.y) <= kOnTop + LevelPlan::kStepRise)
                return true;
        }
    return false;
}

// Where the way from a ladder's foot to its top first meets a wall or a platform as high as its
// top, at the foot's height.
std::optional<glm::vec3> leansOn(const LevelPlan& s, const LevelLink& l) {
    // Works on the ground plane: `o` is the foot and `d` the way to the top, so a fraction t from
    // 0 to 1 runs from foot to top.
    const glm::vec2 o{l.from.x, l.from.z}, d = glm::vec2(l.to.x, l.to.z) - o;
    const float y = l.from.y + 0.5f;
    std::optional<float> nearest;
    for (const auto* list : {&s.walls, &s.platforms})
        for (const LevelBox& b : *list) {
            const glm::vec3 lo = b.center - b.size / 2.0f, hi = b.center + b.size / 2.0f;
            // Skips a block that begins more than half a unit above the foot, and one whose top
            // ends more than `kOnTop` below the ladder's top.
            if (y < lo.y || hi.y < l.to.y - kOnTop) continue;
            // Clips the way against the block, one axis at a time: `t0` is where it enters and
            // `t1` where it leaves. With the foot at x = 0, the top at x = 2 and a block from x =
            // 1.5 to 5, u is 0.75 and v is 2.5, so the ladder meets the block at 0.75, which is x
            // = 1.5.
            float t0 = 0, t1 = 1;
            for (int i = 0; i < 2; ++i) {
                const int a = i == 0 ? 0 : 2;
                // With no movement along this axis the way is either between the block's sides
                // throughout or not at all. Setting `t0` to 2 puts it past any `t1` and drops the
                // block. A ladder whose ends share x and z ends up with `t0` at 0 or 2, and so
                // leans on nothing.
                if (std::abs(d[i]) < 1e-6f) {
                    if (o[i] <= lo[a] || o[i] >= hi[a]) t0 = 2;
                    continue;
                }
                float u = (lo[a] - o[i]) / d[i], v = (hi[a] - o[i]) / d[i];
                // When the way runs toward lower coordinates it meets the high side first, so the
                // two are put in order.
                if (u > v) std::swap(u, v);
                t0 = std::max(t0, u);
                t1 = std::min(t1, v);
            }
            // A foot inside the block leans on nothing.
            if (t0 <= t1 && t0 > 0 && (!nearest || t0 < *nearest)) nearest = t0;
        }
    if (!nearest) return std::nullopt;
    const glm::vec2 p = o + d * *nearest;
    return glm::vec3(p.x, l.from.y, p.y);
}

// Distance on the floor from a point to a box (0 inside it).
float distanceToBox(const glm::vec3& p, const LevelBox& b) {
    // How far the point lies beyond each side, with negative values raised to 0. For a box 4 by 4
    // at the origin, a point at x = 5, z = 6 is 3 and 4 beyond, so the distance is 5.
    const glm::vec2 d = glm::max(glm::abs(glm::vec2(p.x, p.z) - glm::vec2(b.center.x, b.center.z)) -
                                     glm::vec2(b.size.x, b.size.z) / 2.0f,
                                 glm::vec2(0.0f));
    return glm::length(d);
}

constexpr std::array<std::string_view, 6> kMissions = {"Mission1", "Mission2", "Mission3",
                                                       "Mission4", "Mission5", "Mission6"};

// Reads one level's fields, naming the field of any fault.
class LevelReader {
  public:
    LevelReader(const std::string& source, std::size_t level) : source_(source), level_(level) {}

    // Does not return, so the checks below need no else branch after a failure. A message reads
    // like "levels.json: level 3: field 'enemies[2].hp': must be positive", where levels count
    // from 1 and list entries from 0.
    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw LevelDataError(source_ + ": level " + std::to_string(level_) + ": field '" + field +
                             "': " + problem);
    }

    // `key` is what is looked up in `o`; `field` is the full path shown to the designer. The
    // result refers into the parsed document and is valid as long as that is.
    const json& member(const json& o, const std::string& key, const std::string& field) const {
        auto it = o.find(key);
        if (it == o.end()) fail(field, "missing");
        return *it;
    }

    float number(const json& v, const std::string& field) const {
        if (!v.is_number()) fail(field, "must be a number");
        // Past the range of a float the value would turn infinite and slip through every
        // check below (an infinite hp is positive).
        const double value = v.get<double>();
        // 1e39 is a good double but too large for a float, and is refused here. The negated form
        // also refuses a value that is not a number at all, since comparing it gives false.
        if (!(std::abs(value) <= std::numeric_limits<float>::max()))
            fail(field, "must be a number between -3.4e38 and 3.4e38");
        return static_cast<float>(value);
    }

    float numberOr(const json& o, const std::string& key, float fallback,
                   const std::string& field) const {
        auto it = o.find(key);
        // The fallback stands in for an absent key only. A key that is present with a wrong type,
        // null included, is still a fault.
        return it == o.end() ? fallback : number(*it, field);
    }

    std::string text(const json& o, const std::string& key, const std::string& field) const {
        const json& v = member(o, key, field);
        if (!v.is_string()) fail(field, "must be a text");
        return v.get<std::string>();
    }

    template <int N>
    glm::vec<N, float> vec(const json& v, const std::string& field) const {
        // The length must match exactly; a longer list is refused, not cut short.
        if (!v.is_array() || v.size() != N)
            fail(field, "must be a list of " + std::to_string(N) + " numbers");
        glm::vec<N, float> out;
        for (int i = 0; i < N; ++i) out[i] = number(v[i], field + "[" + std::to_string(i) + "]");
        return out;
    }

    // For lists at the top of a level, where the key is also the whole field path.
    const json& list(const json& o, const std::string& key) const {
        const json& v = member(o, key, key);
        if (!v.is_array()) fail(key, "must be a list");
        return v;
    }

    // A point on the level's floor: inside the arena.
    glm::vec3 point(const json& v, const std::string& field, const glm::vec2& arena) const {
        return inside(vec<3>(v, field), field, arena);
    }

    glm::vec3 inside(const glm::vec3& p, const std::string& field, const glm::vec2& arena) const {
        // The arena is centred on the origin and its y is the depth along z. An arena 40 wide
        // takes x between -20 and 20, with the edge itself refused. Height is not looked at.
        if (std::abs(p.x) >= arena.x / 2 || std::abs(p.z) >= arena.y / 2)
            fail(field, "must lie inside the arena");
        return p;
    }

    // Boxes are not held to the arena as points are, so a wall may stand on its edge or beyond it.
    std::vector<LevelBox> boxes(const json& o, const std::string& key) const {
        std::vector<LevelBox> out;
        const json& all = list(o, key);
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::string at = key + "[" + std::to_string(i) + "]";
            if (!all[i].is_object()) fail(at, "must be an object");
            LevelBox b{vec<3>(member(all[i], "center", at + ".center"), at + ".center"),
                       vec<3>(member(all[i], "size", at + ".size"), at + ".size")};
            if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0)
                fail(at + ".size", "must be positive");
            out.push_back(b);
        }
        return out;
    }

    // Serves both the ramps and the stairs. A level without the key gets an empty list, whereas
    // `boxes()` insists on its key.
    std::vector<LevelRamp> ramps(const json& o, const std::string& key,
                                 const glm::vec2& arena) const {
        std::vector<LevelRamp> out;
        auto found = o.find(key);
        if (found == o.end()) return out;
        if (!found->is_array()) fail(key, "must be a list");
        for (std::size_t i = 0; i < found->size(); ++i) {
            const json& r = (*found)[i];
            std::string at = key + "[" + std::to_string(i) + "]";
            if (!r.is_object()) fail(at, "must be an object");
            LevelRamp ramp;
            ramp.from = point(member(r, "from", at + ".from"), at + ".from", arena);
            ramp.to = point(member(r, "to", at + ".to"), at + ".to", arena);
            ramp.width = number(member(r, "width", at + ".width"), at + ".width");
            const glm::vec3 d = ramp.to - ramp.from;
            // Exactly one must be true. From (0, 0, 0) to (6, 3, 0) only `alongX` is. A diagonal
            // such as (6, 3, 2) makes both false, and two ends above the same spot make both true;
            // the comparison below refuses either.
            const bool alongX = std::abs(d.z) < 0.01f, alongZ = std::abs(d.x) < 0.01f;
            if (alongX == alongZ)
                fail(at,
                     "must run straight along x or z: 'from' and 'to' share their x or their z");
            // `box()` uses `to.y - from.y` as its height, so `from` has to be the lower end.
            if (d.y <= 0) fail(at + ".to", "must be higher than 'from'");
            // Higher would be a typing slip, and stairs that high a thousand steps.
            if (d.y > kHighestRamp) fail(at + ".to", "must be at most 20 higher than 'from'");
            const float run = std::abs(alongX ? d.x : d.z);
            // `kSteepest` is a ratio of rise to run, not an angle. At the 30 degrees named in the
            // message, a run of 10 may rise about 5.77.
            if (d.y > run * LevelPlan::kSteepest)
                fail(at, "too steep to walk: rises " + std::to_string(d.y) + " over " +
                             std::to_string(run) + ", at most 30 degrees");
            if (ramp.width < LevelPlan::kNarrowest)
                fail(at + ".width", "must be at least 3 to walk on");
            out.push_back(ramp);
        }
        return out;
    }

    // The platforms: boxes whose tops are wide enough to stand on.
    std::vector<LevelBox> platforms(const json& o) const {
        // Platforms are optional, unlike walls, and `boxes()` would report a missing key as a
        // fault.
        if (!o.contains("platforms")) return {};
        std::vector<LevelBox> out = boxes(o, "platforms");
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::min(out[i].size.x, out[i].size.z) < LevelPlan::kSmallestPlatform)
                fail("platforms[" + std::to_string(i) + "].size",
                     "must be at least 5 across and 5 deep to stand on");
        return out;
    }

    // Needs the arena, walls, platforms, ramps and stairs of `s` already read, because the ends of
    // a link are tested against them.
    std::vector<LevelLink> links(const json& o, const LevelPlan& s) const {
        std::vector<LevelLink> out;
        auto found = o.find("links");
        if (found == o.end()) return out;
        if (!found->is_array()) fail("links", "must be a list");
        for (std::size_t i = 0; i < found->size(); ++i) {
            const json& l = (*found)[i];
            std::string at = "links[" + std::to_string(i) + "]";
            if (!l.is_object()) fail(at, "must be an object");
            LevelLink link;
            const std::string kind = text(l, "kind", at + ".kind");
            if (kind == "ladder")
                link.kind = LevelLink::Kind::Ladder;
            else if (kind == "drop")
                link.kind = LevelLink::Kind::Drop;
            else
                fail(at + ".kind", "must be ladder or drop");
            link.from = point(member(l, "from", at + ".from"), at + ".from", s.arena);
            link.to = point(member(l, "to", at + ".to"), at + ".to", s.arena);
            // Positive going down, negative going up. A ladder from 0 to 3 gives -3 and passes the
            // first test; a drop from 4 to 0 gives 4 and passes the second.
            const float drop = link.from.y - link.to.y;
            if (link.kind == LevelLink::Kind::Ladder && drop > -kLeast)
                fail(at + ".to", "a ladder's top must be at least 0.5 above its foot");
            if (link.kind == LevelLink::Kind::Drop && (drop < kLeast || drop > kHighestDrop))
                fail(at + ".to", "a drop must fall 0.5 to 8 below 'from'");
            if (glm::length(glm::vec2(link.to.x - link.from.x, link.to.z - link.from.z)) >
                kLinkSpan)
                fail(at, "its ends must lie within 3 of each other across the ground");
            for (const auto& [end, name] :
                 {std::pair{link.from, ".from"}, std::pair{link.to, ".to"}})
                if (!standsOnSomething(s, end))
                    fail(at + name,
                         "must stand on the ground, a wall, a platform, a ramp or stairs");
            if (link.kind == LevelLink::Kind::Ladder) {
                // The point of contact is kept in the link and handed on by `navGeometry()`.
                link.ladder = leansOn(s, link);
                if (!link.ladder)
                    fail(at,
                         "a ladder must lean on a wall or a platform between its foot and "
                         "its top");
            }
            out.push_back(link);
        }
        return out;
    }

    LevelEnemy enemy(const json& e, const std::string& at, const glm::vec2& arena) const {
        if (!e.is_object()) fail(at, "must be an object");
        LevelEnemy out;
        float kit = number(member(e, "kit", at + ".kit"), at + ".kit");
        // Compared before the cast, so 1.5 is refused and not cut down to 1.
        if (kit != 1 && kit != 2) fail(at + ".kit", "must be 1 or 2");
        out.kit = static_cast<int>(kit);
        out.position = vec<3>(member(e, "position", at + ".position"), at + ".position");
        out.hp = number(member(e, "hp", at + ".hp"), at + ".hp");
        if (out.hp <= 0) fail(at + ".hp", "must be positive");
        // `out` still holds the defaults of `LevelEnemy` here, and each is its own fallback.
        // Changing a default there changes every level that leaves the field out.
        out.damage = numberOr(e, "damage", out.damage, at + ".damage");
        out.speed = numberOr(e, "speed", out.speed, at + ".speed");
        out.range = numberOr(e, "range", out.range, at + ".range");
        if (out.damage < 0 || out.speed < 0 || out.range <= 0)
            fail(at, "damage and speed must not be negative, range must be positive");
        out.yaw = numberOr(e, "yaw", 0, at + ".yaw");
        out.patrolRadius = numberOr(e, "patrolRadius", out.patrolRadius, at + ".patrolRadius");
        if (out.patrolRadius < 0) fail(at + ".patrolRadius", "must not be negative");
        if (auto it = e.find("squad"); it != e.end()) {
            const float squad = number(*it, at + ".squad");
            // The range is tested before the cast to int, which is undefined for a float that does
            // not fit. The comparison with `floor` refuses 2.5.
            if (squad < 1 || squad > 99 || squad != std::floor(squad))
                fail(at + ".squad", "must be a whole number from 1 to 99");
            out.squad = static_cast<int>(squad);
        }
        if (auto it = e.find("role"); it != e.end()) {
            // The type test must come first: asking a number for its text would throw the JSON
            // library's own exception, without the level and field.
            if (!it->is_string() || std::find(LevelPlan::kRoles.begin(), LevelPlan::kRoles.end(),
                                              it->get<std::string>()) == LevelPlan::kRoles.end())
                fail(at + ".role", "must be one of assault, flanker, support, grenadier");
            out.role = it->get<std::string>();
        }
        if (auto it = e.find("ambush"); it != e.end()) {
            const std::string field = at + ".ambush";
            if (!it->is_object()) fail(field, "must be a box (center and size)");
            LevelBox b{vec<3>(member(*it, "center", field + ".center"), field + ".center"),
                       vec<3>(member(*it, "size", field + ".size"), field + ".size")};
            if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0)
                fail(field + ".size", "must be positive");
            // Only the centre has to lie in the arena; the box may reach past its edge.
            inside(b.center, field + ".center", arena);
            out.ambush = b;
        }
        if (auto it = e.find("arrivesAfter"); it != e.end()) {
            const float after = number(*it, at + ".arrivesAfter");
            // Past the longest timed mission nobody would ever meet it.
            if (after <= 0 || after > 600)
                fail(at + ".arrivesAfter", "must be more than 0 and at most 600 seconds");
            out.arrivesAfter = after;
        }
        if (auto it = e.find("patrol"); it != e.end()) {
            const std::string field = at + ".patrol";
            if (!it->is_array() || it->size() < 2 || it->size() > kMaxPatrolPoints)
                fail(field,
                     "must be a list of 2 to " + std::to_string(kMaxPatrolPoints) + " points");
            for (std::size_t i = 0; i < it->size(); ++i)
                out.patrol.push_back(point((*it)[i], field + "[" + std::to_string(i) + "]", arena));
        }
        return out;
    }

    // Spots in the arena where a body fits: not inside a wall.
    std::vector<glm::vec3> coverSpots(const json& v, const LevelPlan& s) const {
        if (!v.is_array() || v.size() > kMaxCoverSpots)
            fail("cover",
                 "must be a list of at most " + std::to_string(kMaxCoverSpots) + " points");
        std::vector<glm::vec3> out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = "cover[" + std::to_string(i) + "]";
            glm::vec3 p = point(v[i], at, s.arena);
            for (std::size_t w = 0; w < s.walls.size(); ++w) {
                const LevelBox& b = s.walls[w];
                if (distanceToBox(p, b) <= 0 && std::abs(p.y - b.center.y) < b.size.y / 2)
                    fail(at, "lies inside walls[" + std::to_string(w) + "]");
            }
            out.push_back(p);
        }
        return out;
    }

    LevelPlan level(const json& l) const {
        if (!l.is_object()) fail("(level)", "must be an object");
        LevelPlan s;
        s.title = text(l, "title", "title");
        s.layout = text(l, "layout", "layout");
        if (std::find(LevelPlan::kLayouts.begin(), LevelPlan::kLayouts.end(), s.layout) ==
            LevelPlan::kLayouts.end())
            fail("layout",
                 "must be one of courtyard, warehouse, streets, compound, corridors, "
                 "rooftops");
        s.briefing = text(l, "briefing", "briefing");
        s.goal = text(l, "goal", "goal");
        if (s.briefing.empty()) fail("briefing", "must not be empty");
        if (s.goal.empty()) fail("goal", "must not be empty");
        s.mission = text(l, "mission", "mission");
        if (std::find(kMissions.begin(), kMissions.end(), s.mission) == kMissions.end())
            fail("mission", "must be one of Mission1 to Mission6");
        if (auto it = l.find("weather"); it != l.end()) {
            if (!it->is_string()) fail("weather", "must be a text");
            s.weather = it->get<std::string>();
            auto known = std::find_if(LevelPlan::kWeathers.begin(), LevelPlan::kWeathers.end(),
                                      [&](const LevelWeather& w) { return w.name == s.weather; });
            if (known == LevelPlan::kWeathers.end())
                fail("weather", "must be one of fog, mist, smoke, dark, sandstorm");
        }
        s.arena = vec<2>(member(l, "arena", "arena"), "arena");
        if (s.arena.x <= 0 || s.arena.y <= 0) fail("arena", "must be positive");
        const json& spawn = member(l, "spawn", "spawn");
        if (!spawn.is_object()) fail("spawn", "must be an object");
        s.spawnPosition =
            point(member(spawn, "position", "spawn.position"), "spawn.position", s.arena);
        s.spawnYaw = numberOr(spawn, "yaw", 0, "spawn.yaw");
        // The target goes with the mission both ways: these two must have one, and the others are
        // refused if they do.
        const bool needsTarget = s.mission == "Mission2" || s.mission == "Mission5";
        if (auto it = l.find("target"); it != l.end()) {
            if (!needsTarget) fail("target", "only the car and bomb missions have a target");
            s.target = point(*it, "target", s.arena);
        } else if (needsTarget) {
            fail("target", "missing (the car or bomb mission needs the place it leads to)");
        }
        s.walls = boxes(l, "walls");
        s.platforms = platforms(l);
        s.ramps = ramps(l, "ramps", s.arena);
        s.stairs = ramps(l, "stairs", s.arena);
        // Stairs get as many steps as keep each at or below `kStepRise`. The small subtraction
        // absorbs rounding: a rise of ten steps that computes as 10.00001 would otherwise round up
        // to 11. Ramps keep the default of `steps`.
        for (LevelRamp& r : s.stairs)
            r.steps = std::max(
                1, static_cast<int>(std::ceil((r.to.y - r.from.y) / LevelPlan::kStepRise - 1e-3f)));
        // Comes after the four lists above, which it reads through `s`.
        s.links = links(l, s);
        s.gameover = boxes(l, "gameover");
        // Measured across the ground, so deadly ground far below or above the spawn point counts
        // as well.
        for (std::size_t i = 0; i < s.gameover.size(); ++i)
            if (distanceToBox(s.spawnPosition, s.gameover[i]) < LevelPlan::kSpawnClearance)
                fail("gameover[" + std::to_string(i) + "]",
                     "deadly ground must stay 8 units or more from the spawn point");
        if (auto it = l.find("cover"); it != l.end()) s.cover = coverSpots(*it, s);
        s.difficulty = numberOr(l, "difficulty", s.difficulty, "difficulty");
        if (s.difficulty < kLeastDifficulty || s.difficulty > kMostDifficulty)
            fail("difficulty", "must be between 0.25 and 4");
        const json& enemies = list(l, "enemies");
        for (std::size_t i = 0; i < enemies.size(); ++i)
            s.enemies.push_back(enemy(enemies[i], "enemies[" + std::to_string(i) + "]", s.arena));
        return s;
    }

  private:
    // A reference, so the source name must outlive the reader. `parse()` makes a reader for one
    // level and drops it at once.
    const std::string& source_;
    std::size_t level_;
};

}  // namespace

// 0 for x and 2 for z, to be used as an index into a vector.
int LevelRamp::axis() const { return std::abs(to.x - from.x) > std::abs(to.z - from.z) ? 0 : 2; }

// `to` is the high end, so this tells whether the climb goes toward larger coordinates.
bool LevelRamp::rising() const { return to[axis()] > from[axis()]; }

LevelBox LevelRamp::box() const {
    // 2 - a turns 0 into 2 and 2 into 0, which gives the other ground axis.
    const int a = axis(), across = 2 - a;
    LevelBox b;
    b.center = (from + to) / 2.0f;
    // The ends may differ by up to 0.01 across the run, so the line of `from` is taken. From (2,
    // 0, 5) to (8, 3, 5) with a width of 4, the centre is (5, 1.5, 5) and the size (6, 3, 4).
    b.center[across] = from[across];
    b.size[a] = std::abs(to[a] - from[a]);
    b.size[across] = width;
    b.size.y = to.y - from.y;
    return b;
}

engine::Slope LevelRamp::slope() const {
    const LevelBox b = box();
    // A box alone does not tell which end is high, so the axis and the direction go with it.
    return {{b.center - b.size / 2.0f, b.center + b.size / 2.0f}, axis(), rising(), steps};
}

// Deadly volumes and cover spots are not part of the result, so a path planned on it alone does
// not know of them.
engine::NavGeometry LevelPlan::navGeometry() const {
    auto bounds = [](const LevelBox& b) {
        return engine::Bounds{b.center - b.size / 2.0f, b.center + b.size / 2.0f};
    };
    engine::NavGeometry g;
    g.boxes.push_back(bounds(floor()));
    for (const auto* list : {&walls, &platforms})
        for (const LevelBox& b : *list) g.boxes.push_back(bounds(b));
    for (const auto* list : {&ramps, &stairs})
        for (const LevelRamp& r : *list) g.slopes.push_back(r.slope());
    for (const LevelLink& l : links)
        g.links.push_back({l.from, l.to, l.kind == LevelLink::Kind::Ladder, 1.5f, l.ladder});
    return g;
}

// One unit thick and centred half a unit down, so that its top is at y = 0.
LevelBox LevelPlan::floor() const { return {{0, -0.5f, 0}, {arena.x, 1, arena.y}}; }

float LevelPlan::sightLimit() const {
    for (const LevelWeather& w : kWeathers)
        if (w.name == weather) return w.sight;
    // A plan whose weather matches no entry sees without limit. Infinity lets a caller compare
    // distances without a special case.
    return std::numeric_limits<float>::infinity();
}

LevelCatalog LevelCatalog::parse(std::string_view text, const std::string& source) {
    // The last argument turns off the library's exceptions; bad text comes back as a discarded
    // value and is reported as a `LevelDataError`, like the other faults.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw LevelDataError(source + ": not valid JSON");
    // `contains` must precede the lookup, since `[]` on a document that is not const would add the
    // missing key.
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array())
        throw LevelDataError(source + ": field 'levels': must be a list of levels");
    const json& all = doc["levels"];
    // The count must match exactly, so adding or removing a level means changing `kLevelCount`
    // too.
    if (all.size() != kLevelCount)
        throw LevelDataError(source + ": field 'levels': must hold " + std::to_string(kLevelCount) +
                             " levels, holds " + std::to_string(all.size()));
    LevelCatalog catalog;
    for (std::size_t i = 0; i < all.size(); ++i)
        catalog.levels.push_back(LevelReader(source, i + 1).level(all[i]));
    return catalog;
}

LevelCatalog LevelCatalog::load(const std::filesystem::path& file) {
    // Binary mode passes the bytes on as they are, without line-end translation. An empty file
    // opens well and is then refused by `parse()` as invalid JSON.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LevelDataError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string());
}

std::filesystem::path LevelCatalog::defaultFile() {
    return std::filesystem::path(GAME_ASSETS_DIR) / "levels.json";
}

std::shared_ptr<const LevelCatalog> shippedLevels() {
    // Read on the first call and shared from then on, which is why it is const. The language makes
    // this first call happen once even with several threads. If loading throws, nothing is kept
    // and the next call tries again.
    static std::shared_ptr<const LevelCatalog> catalog =
        std::make_shared<const LevelCatalog>(LevelCatalog::load(LevelCatalog::defaultFile()));
    return catalog;
}
