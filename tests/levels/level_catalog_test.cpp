#include "levels/level_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <set>

#include "damaged_level_file.h"

TEST(LevelCatalogFile, TheShippedLevelsAreThirtyDifferentOnesWithEnemiesOfBothKits) {
    auto catalog = shippedLevels();
    ASSERT_EQ(catalog->levels.size(), 30u);
    std::set<std::string> titles;
    std::set<std::size_t> enemyCounts;
    std::set<std::string> missions, layouts;
    int patrols = 0;
    // Indexed directly by an enemy's kit number, which is 1 or 2, so slot 0 is there only to avoid
    // subtracting one.
    int kits[3] = {0, 0, 0};
    for (const LevelPlan& l : catalog->levels) {
        titles.insert(l.title);
        enemyCounts.insert(l.enemies.size());
        missions.insert(l.mission);
        layouts.insert(l.layout);
        // The target is optional and must be present for exactly these two missions: a missing one
        // and a surplus one both fail here.
        EXPECT_EQ(l.target.has_value(), l.mission == "Mission2" || l.mission == "Mission5")
            << l.title;
        EXPECT_FALSE(l.enemies.empty()) << l.title;
        EXPECT_FALSE(l.gameover.empty()) << l.title;
        // The comma joins two counts for each enemy: one by kit, and one that grows by 1 only when
        // the enemy has a patrol route.
        for (const LevelEnemy& e : l.enemies) ++kits[e.kit], patrols += !e.patrol.empty();
    }
    // A set drops duplicates, so 30 entries from 30 levels means that no title is used twice.
    EXPECT_EQ(titles.size(), 30u);
    EXPECT_GT(enemyCounts.size(), 5u);
    EXPECT_EQ(missions.size(), 6u);
    EXPECT_EQ(layouts.size(), LevelPlan::kLayouts.size());
    EXPECT_GT(patrols, 30);
    EXPECT_GT(kits[1], 0);
    EXPECT_GT(kits[2], 0);
}

namespace {

struct Footprint {
    glm::vec2 lo, hi;
};

Footprint footprint(const LevelBox& b, glm::vec2 origin = glm::vec2(0.0f)) {
    const glm::vec2 c = glm::vec2(b.center.x, b.center.z) - origin;
    const glm::vec2 half = glm::vec2(b.size.x, b.size.z) / 2.0f;
    return {c - half, c + half};
}

// Two walls are the same piece when their footprints mostly coincide: a copy, or a copy nudged
// a little.
bool samePiece(const Footprint& a, const Footprint& b) {
    const glm::vec2 overlap = glm::max(glm::min(a.hi, b.hi) - glm::max(a.lo, b.lo), 0.0f);
    const float both = overlap.x * overlap.y;
    const glm::vec2 sa = a.hi - a.lo, sb = b.hi - b.lo;
    return both >= 0.6f * (sa.x * sa.y + sb.x * sb.y - both);
}

// How many of `a` have their piece in `b`.
std::size_t shared(const std::vector<Footprint>& a, const std::vector<Footprint>& b) {
    std::size_t n = 0;
    for (const Footprint& x : a)
        n += std::any_of(b.begin(), b.end(), [&](const Footprint& y) { return samePiece(x, y); });
    return n;
}

std::vector<Footprint> walls(const LevelPlan& l) {
    std::vector<Footprint> out;
    for (const LevelBox& b : l.walls) out.push_back(footprint(b));
    return out;
}

// The walls round the spawn point, measured from it, without the arena's outer wall: the shelter
// as the player finds it, wherever on the map it stands.
std::vector<Footprint> shelter(const LevelPlan& l) {
    const glm::vec2 spawn{l.spawnPosition.x, l.spawnPosition.z};
    std::vector<Footprint> out;
    for (const LevelBox& b : l.walls) {
        if (b.size.x >= l.arena.x || b.size.z >= l.arena.y) continue;
        const Footprint f = footprint(b, spawn);
        if (glm::length(glm::max(glm::max(f.lo, -f.hi), 0.0f)) < 6) out.push_back(f);
    }
    return out;
}

}  // namespace

// Thirty places, not a few layouts dealt round: no two levels share more than 30% of their
// walls, no two start in the same shelter, and no spot is the start of more than two levels.
TEST(LevelCatalogFile, EveryLevelIsAPlaceOfItsOwn) {
    const auto& levels = shippedLevels()->levels;
    // The measure itself: a level laid over a copy of itself nudged by 10 cm shares every wall.
    std::vector<Footprint> nudged;
    for (LevelBox b : levels[0].walls) {
        b.center += glm::vec3(0.1f, 0, -0.1f);
        nudged.push_back(footprint(b));
    }
    EXPECT_EQ(shared(walls(levels[0]), nudged), levels[0].walls.size());

    for (std::size_t i = 0; i < levels.size(); ++i) {
        int startsHere = 0;
        for (std::size_t j = 0; j < levels.size(); ++j) {
            if (i == j) continue;
            const auto a = walls(levels[i]), b = walls(levels[j]);
            EXPECT_LE(double(shared(a, b)), 0.3 * double(a.size()))
                << "levels " << i + 1 << " and " << j + 1 << " share walls";
            const auto sa = shelter(levels[i]), sb = shelter(levels[j]);
            EXPECT_FALSE(!sa.empty() && !sb.empty() && shared(sa, sb) * 2 > sa.size() &&
                         shared(sb, sa) * 2 > sb.size())
                << "levels " << i + 1 << " and " << j + 1 << " start in the same shelter";
            startsHere += glm::distance(levels[i].spawnPosition, levels[j].spawnPosition) < 3;
        }
        EXPECT_LE(startsHere, 1) << "level " << i + 1 << " starts where two others do";
    }
}

// The soldiers see less in the air a briefing promises, and only there: a level whose briefing
// speaks of fog, mist, smoke, the dark or a sand storm has that weather, and no other has any.
TEST(LevelCatalogFile, TheWeatherIsTheOneTheBriefingTellsOf) {
    const std::pair<std::string_view, std::vector<std::string>> words[] = {
        {"fog", {"fog"}},
        {"mist", {"mist"}},
        {"smoke", {"smoke"}},
        {"dark", {"dark", "night"}},
        {"sandstorm", {"sand storm", "sandstorm", "dust"}},
    };
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (const LevelPlan& l : shippedLevels()->levels) {
        const std::string briefing = lower(l.briefing);
        bool spoken = false;
        for (const auto& [weather, said] : words) {
            bool says = false;
            for (const std::string& w : said) says |= briefing.find(w) != std::string::npos;
            spoken |= says;
            if (l.weather == weather) {
                EXPECT_TRUE(says) << l.title << ": " << l.briefing;
            }
        }
        EXPECT_EQ(!l.weather.empty(), spoken) << l.title << ": " << l.briefing;
        if (l.weather.empty()) {
            EXPECT_TRUE(std::isinf(l.sightLimit())) << l.title;
        } else {
            EXPECT_LE(l.sightLimit(), 30) << l.title;
        }
    }
}

TEST(LevelCatalogFile, TheDesignersCoverSpotsAreReadInOrderAndAreOptional) {
    nlohmann::json doc = nlohmann::json::parse(level_file_test::shippedText());
    // Where the player starts is free of walls.
    const nlohmann::json at = doc["levels"][2]["spawn"]["position"];
    const glm::vec3 spawn{at[0].get<float>(), at[1].get<float>(), at[2].get<float>()};
    doc["levels"][2]["cover"] = {at, {spawn.x + 0.5f, spawn.y, spawn.z + 0.25f}};
    doc["levels"][3].erase("cover");
    LevelCatalog c = LevelCatalog::parse(doc.dump(), "levels.json");
    ASSERT_EQ(c.levels[2].cover.size(), 2u);
    EXPECT_EQ(c.levels[2].cover[0], spawn);
    EXPECT_EQ(c.levels[2].cover[1], spawn + glm::vec3(0.5f, 0, 0.25f));
    EXPECT_TRUE(c.levels[3].cover.empty());
}

// The briefing tells of what the level has and of nothing it lacks: the goal line names the
// kills it asks for, soldiers who come later, ambushers and grenades are spoken of exactly where
// there are some, and a roof, ladder, ramp or stairs only where the level has raised ground.
TEST(LevelCatalogFile, TheBriefingPromisesOnlyWhatTheLevelDoes) {
    auto says = [](const LevelPlan& l, std::initializer_list<const char*> words) {
        std::string text = l.briefing + " " + l.goal;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* w : words)
            if (text.find(w) != std::string::npos) return true;
        return false;
    };
    for (const LevelPlan& l : shippedLevels()->levels) {
        SCOPED_TRACE(l.title + ": " + l.briefing);
        const bool kills = l.mission != "Mission2" && l.mission != "Mission5";
        if (kills) {
            EXPECT_NE(l.goal.find(std::to_string(l.enemies.size())), std::string::npos) << l.goal;
        }
        bool later = false, waiting = false, grenades = false;
        for (const LevelEnemy& e : l.enemies) {
            later |= e.arrivesAfter.has_value();
            waiting |= e.ambush.has_value();
            grenades |= e.role == "grenadier" && l.mission != "Mission3";
        }
        EXPECT_EQ(says(l, {"on his way", "on their way", "later than", "after the others",
                           "after the rest"}),
                  later);
        EXPECT_EQ(says(l, {"in wait"}), waiting);
        if (says(l, {"grenade"})) {
            EXPECT_TRUE(grenades);
        }
        if (says(l, {"roof", "ladder", "ramp", "stairs"})) {
            EXPECT_FALSE(l.platforms.empty() && l.ramps.empty() && l.stairs.empty() &&
                         l.links.empty());
        }
    }
}

TEST(LevelCatalogFile, ADamagedFileNamesTheFileTheLevelAndTheField) {
    using nlohmann::json;
    const level_file_test::Damage cases[] = {
        {[](json& d) { d["levels"][6]["enemies"][2].erase("hp"); },
         "levels.json: level 7: field 'enemies[2].hp': missing"},
        {[](json& d) { d["levels"][0]["enemies"][0]["hp"] = "lots"; },
         "level 1: field 'enemies[0].hp': must be a number"},
        {[](json& d) {
             d["levels"][29]["spawn"]["position"] = json::array({1, 2});
         },
         "level 30: field 'spawn.position': must be a list of 3 numbers"},
        {[](json& d) { d["levels"][3]["mission"] = "Mission9"; },
         "level 4: field 'mission': must be one of Mission1 to Mission6"},
        {[](json& d) { d["levels"][11]["enemies"][0]["kit"] = 3; },
         "level 12: field 'enemies[0].kit': must be 1 or 2"},
        {[](json& d) { d["levels"][2]["walls"][1]["size"][1] = 0; },
         "level 3: field 'walls[1].size': must be positive"},
        // Beyond a float's range a number would become infinite and pass every other check.
        {[](json& d) { d["levels"][4]["enemies"][0]["hp"] = 1e39; },
         "level 5: field 'enemies[0].hp': must be a number between -3.4e38 and 3.4e38"},
        {[](json& d) { d["levels"][8]["walls"][0]["center"][2] = -1e300; },
         "level 9: field 'walls[0].center[2]': must be a number between"},
        {[](json& d) { d["levels"][0]["spawn"]["yaw"] = 3.5e38; },
         "level 1: field 'spawn.yaw': must be a number between"},
        {[](json& d) { d["levels"][1]["layout"] = "jungle"; },
         "level 2: field 'layout': must be one of courtyard, warehouse"},
        {[](json& d) { d["levels"][2].erase("goal"); }, "level 3: field 'goal': missing"},
        {[](json& d) { d["levels"][4]["weather"] = "snow"; },
         "level 5: field 'weather': must be one of fog, mist, smoke, dark, sandstorm"},
        {[](json& d) { d["levels"][2]["briefing"] = ""; },
         "level 3: field 'briefing': must not be empty"},
        // The car and the bomb place belong to their missions only, and must be on the floor.
        {[](json& d) { d["levels"][9].erase("target"); }, "level 10: field 'target': missing"},
        {[](json& d) {
             d["levels"][0]["target"] = json::array({1, 1, 1});
         },
         "level 1: field 'target': only the car and bomb missions have a target"},
        {[](json& d) {
             d["levels"][5]["target"] = json::array({0, 1, 500});
         },
         "level 6: field 'target': must lie inside the arena"},
        {[](json& d) {
             d["levels"][0]["spawn"]["position"] = json::array({-100, 1, 0});
         },
         "level 1: field 'spawn.position': must lie inside the arena"},
        {[](json& d) {
             d["levels"][3]["enemies"][0]["patrol"] = json::array({json::array({0, 1, 0})});
         },
         "level 4: field 'enemies[0].patrol': must be a list of 2 to 16 points"},
        {[](json& d) {
             d["levels"][3]["enemies"][1]["patrol"] =
                 json::array({json::array({0, 1, 0}), json::array({0, 1, -99})});
         },
         "level 4: field 'enemies[1].patrol[1]': must lie inside the arena"},
        {[](json& d) { d["levels"][2]["enemies"][0]["squad"] = 0; },
         "level 3: field 'enemies[0].squad': must be a whole number from 1 to 99"},
        {[](json& d) { d["levels"][2]["enemies"][1]["squad"] = 1.5; },
         "level 3: field 'enemies[1].squad': must be a whole number"},
        {[](json& d) { d["levels"][2]["enemies"][0]["role"] = "sniper"; },
         "level 3: field 'enemies[0].role': must be one of assault, flanker, support, grenadier"},
        {[](json& d) {
             d["levels"][3]["enemies"][0]["ambush"] = {{"center", {0, 1, 0}}, {"size", {4, 0, 4}}};
         },
         "level 4: field 'enemies[0].ambush.size': must be positive"},
        {[](json& d) {
             d["levels"][3]["enemies"][0]["ambush"] = {{"center", {0, 1, 90}}, {"size", {4, 2, 4}}};
         },
         "level 4: field 'enemies[0].ambush.center': must lie inside the arena"},
        {[](json& d) {
             d["levels"][3]["enemies"][1]["ambush"] = json::array({1, 2});
         },
         "level 4: field 'enemies[1].ambush': must be a box"},
        // A reinforcement that never comes would leave the level unwinnable.
        {[](json& d) { d["levels"][4]["enemies"][0]["arrivesAfter"] = 0; },
         "level 5: field 'enemies[0].arrivesAfter': must be more than 0 and at most 600"},
        {[](json& d) { d["levels"][4]["enemies"][0]["arrivesAfter"] = 601; },
         "level 5: field 'enemies[0].arrivesAfter': must be more than 0 and at most 600"},
        // Deadly ground next to the spawn point would end the level on its first step.
        {[](json& d) {
             auto& l = d["levels"][7];
             l["gameover"].push_back(
                 {{"center",
                   {l["spawn"]["position"][0], 1, l["spawn"]["position"][2].get<double>() + 7.5}},
                  {"size", {2, 2, 0.5}}});
         },
         "level 8: field 'gameover[1]': deadly ground must stay 8 units or more from the spawn"},
        {[](json& d) { d["levels"][4]["cover"] = "behind the crates"; },
         "level 5: field 'cover': must be a list of at most 64 points"},
        {[](json& d) {
             d["levels"][5]["cover"] = json::array({json::array({0, 1, 0}), json::array({0, 1})});
         },
         "level 6: field 'cover[1]': must be a list of 3 numbers"},
        {[](json& d) {
             d["levels"][6]["cover"] = json::array({json::array({500, 1, 0})});
         },
         "level 7: field 'cover[0]': must lie inside the arena"},
        // A spot inside a wall is one no soldier can get to.
        {[](json& d) {
             auto& l = d["levels"][1];
             l["cover"] = json::array({l["walls"].back()["center"]});
         },
         "level 2: field 'cover[0]': lies inside walls["},
        {[](json& d) { d["levels"][8]["difficulty"] = 9; },
         "level 9: field 'difficulty': must be between 0.25 and 4"},
        {[](json& d) { d["levels"][8]["difficulty"] = "hard"; },
         "level 9: field 'difficulty': must be a number"},
        {[](json& d) { d["levels"].erase(29); }, "field 'levels': must hold 30 levels, holds 29"},
        {[](json& d) { d.erase("levels"); }, "field 'levels': must be a list of levels"},
    };
    level_file_test::expectEachRefused(cases);
    EXPECT_THROW(LevelCatalog::parse("{\"levels\": [", "x.json"), LevelDataError);
    EXPECT_THROW(LevelCatalog::load("/nonexistent/levels.json"), LevelDataError);
}
