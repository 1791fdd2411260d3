#pragma once
// The thirty levels as assets/levels.json describes them: arena, spawn point, cover, deadly
// ground and enemies, with the level's mission kind and briefing.
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
};

struct LevelPlan {
    std::string title;
    std::string briefing;
    std::string mission;            // "Mission1" .. "Mission6"
    glm::vec2 arena{40.0f, 60.0f};  // floor width (x) and depth (z), centred on the origin
    glm::vec3 spawnPosition{0.0f};
    float spawnYaw = 0;  // degrees about the vertical axis
    std::vector<LevelBox> walls;
    std::vector<LevelBox> gameover;
    std::vector<LevelEnemy> enemies;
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
