#pragma once
// The thirty levels as assets/levels.json describes them: arena, spawn point, walls, raised
// ground with its ramps, stairs, ladders and drops, cover spots, deadly ground and enemies with
// their patrol routes, with the level's mission kind, the place its mission leads to, its
// briefing and its goal.
#include <array>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics/navigation.h"

// A damaged level file. The message names the file, the level (from 1) and the field.
class LevelDataError : public std::runtime_error {
  public:
    explicit LevelDataError(const std::string& what) : std::runtime_error(what) {}
};

struct LevelBox {
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

struct LevelEnemy {
    int kit = 1;  // 1 or 2: which kit's enemy
    glm::vec3 position{0.0f};
    float hp = 100;
    float damage = 3;
    float speed = 2;
    float range = 18;
    float yaw = 0;  // where it faces at the start, degrees about the vertical axis
    // How far from its post it wanders while it has no patrol route.
    float patrolRadius = 5;
    // The points the soldier walks between while it has not found the player, in order and
    // round again; empty for one who holds its post.
    std::vector<glm::vec3> patrol;
    // The squad it fights in (from 1) and its part there; unset, the level deals them out in
    // fours in the order its soldiers are listed.
    std::optional<int> squad;
    std::optional<std::string> role;  // one of LevelPlan::kRoles
    // An ambusher keeps still and silent until the player steps into this box (or it is hit).
    std::optional<LevelBox> ambush;
    // A reinforcement: counted with the others from the start, it enters at its position this
    // many seconds of game time into the level.
    std::optional<float> arrivesAfter;
};

// A ramp or a flight of stairs: from the middle of its foot on the ground up to the middle of
// its top edge, along x or z, as wide as `width`.
struct LevelRamp {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float width = 3;
    int steps = 0;  // 0 for a ramp; stairs have steps no higher than LevelPlan::kStepRise
    // The box it fills, and which way it rises: axis 0 (x) or 2 (z), towards the box's max side
    // or not.
    LevelBox box() const;
    int axis() const;
    bool rising() const;
    engine::Slope slope() const;
};

// A ladder (climbed both ways, `from` its foot, `to` its top) or a drop (jumped down only, from
// `from` above to `to` below) that soldiers take between two walkable places.
struct LevelLink {
    enum class Kind { Ladder, Drop };
    Kind kind = Kind::Ladder;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    // A ladder's place against the wall or platform it leans on, at its foot's height.
    std::optional<glm::vec3> ladder;
};

// What the air of a level does to an enemy's eyes: how far it sees at most.
struct LevelWeather {
    std::string_view name;
    float sight;
};

struct LevelPlan {
    // The kinds of ground a level is built on.
    static constexpr std::array<std::string_view, 6> kLayouts = {
        "courtyard", "warehouse", "streets", "compound", "corridors", "rooftops"};
    // Deadly ground stays at least this far from the spawn point.
    static constexpr float kSpawnClearance = 8;
    // Steeper than this a ramp or stairs cannot be walked up (tan 30 degrees).
    static constexpr float kSteepest = 0.577f;
    // Narrower than this a ramp or stairs leaves no room to walk on.
    static constexpr float kNarrowest = 3;
    // Smaller than this a platform's top is too small a place for the soldiers' mesh to keep
    // (what stays clear of its edges is under 2.4 across).
    static constexpr float kSmallestPlatform = 5;
    // The rise of one step of stairs at most.
    static constexpr float kStepRise = 0.2f;
    // A soldier's part in its squad, as the level file names it.
    static constexpr std::array<std::string_view, 4> kRoles = {"assault", "flanker", "support",
                                                               "grenadier"};
    // The weathers a level can have; a level without one has clear air.
    static constexpr std::array<LevelWeather, 5> kWeathers = {
        {{"fog", 25}, {"mist", 30}, {"smoke", 20}, {"dark", 18}, {"sandstorm", 15}}};

    std::string title;
    std::string layout;  // one of kLayouts
    std::string briefing;
    std::string goal;     // the one line the HUD shows of what the mission asks
    std::string mission;  // "Mission1" .. "Mission6"
    std::string weather;  // one of kWeathers, or empty for clear air
    // Where the car waits (Mission2) or the bomb goes (Mission5); the other kinds have none.
    std::optional<glm::vec3> target;
    glm::vec2 arena{40.0f, 60.0f};  // floor width (x) and depth (z), centred on the origin
    glm::vec3 spawnPosition{0.0f};
    float spawnYaw = 0;  // degrees about the vertical axis
    std::vector<LevelBox> walls;
    // Raised walkable ground: roofs, decks, balconies.
    std::vector<LevelBox> platforms;
    std::vector<LevelRamp> ramps;
    std::vector<LevelRamp> stairs;
    std::vector<LevelLink> links;
    std::vector<LevelBox> gameover;
    std::vector<LevelEnemy> enemies;
    // Where the designer wants soldiers to get down behind something: where a body stands, as
    // the enemies' positions are given. The soldiers also find cover along the walls themselves.
    std::vector<glm::vec3> cover;
    // How hard its soldiers fight, against 1: their hits hurt in proportion and their aim is
    // surer with its square root; above 1 they also reach further and last longer by that
    // root.
    float difficulty = 1;
    // How far an enemy sees at most in this level's air; unlimited in clear air.
    float sightLimit() const;
    // What the level's navigation is built from: its floor, walls, platforms, ramps, stairs
    // and links.
    engine::NavGeometry navGeometry() const;
    // The ground the arena stands on: its top at height 0.
    LevelBox floor() const;
};

struct LevelCatalog {
    static constexpr std::size_t kLevelCount = 30;
    std::vector<LevelPlan> levels;

    // Throws LevelDataError for an unreadable or damaged file.
    static LevelCatalog load(const std::filesystem::path& file);
    // `source` names the text in error messages.
    static LevelCatalog parse(std::string_view text, const std::string& source);
    // The shipped file.
    static std::filesystem::path defaultFile();
};

// The shipped file, read once; throws LevelDataError when it is damaged.
std::shared_ptr<const LevelCatalog> shippedLevels();
