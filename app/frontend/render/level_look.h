#pragma once
// How a level looks in the first-person view: its sky and light, the texture and tint of its
// floors and walls, the colour of its containers, and the haze of its air. Every level has its
// own, so a player tells them apart at a glance; the scene's fog, where a level has it, stays
// the scene's and the haze stays off there.
#include <glm/glm.hpp>
#include <string_view>

namespace frontend {

// The floor's texture.
enum class Ground { Concrete, Sand, Grass, Asphalt, Tiles, Deck };
// The walls' texture.
enum class Facade { Blocks, Brick, Timber, Corrugated, Stucco };
constexpr int kGroundCount = 6;
constexpr int kFacadeCount = 5;

// The time of day a level is played at.
enum class DayTime { Noon, Morning, Afternoon, Overcast, Dusk, Night };

struct LevelLook {
    // The sky from its top down to the horizon; the same colour for a flat sky.
    glm::vec3 skyTop{0.52f, 0.68f, 0.86f};
    glm::vec3 skyHorizon{0.52f, 0.68f, 0.86f};
    // Light from the sun (or the moon) and from all around, and where the sun shines to.
    glm::vec3 sunColor{0.78f, 0.74f, 0.66f};
    glm::vec3 ambient{0.30f, 0.31f, 0.34f};
    glm::vec3 skyLight{0.12f, 0.13f, 0.16f};
    glm::vec3 sunDirection{-0.45f, -1.0f, 0.3f};
    Ground ground = Ground::Concrete;
    Facade facade = Facade::Blocks;
    glm::vec3 floorTint{1.0f};
    glm::vec3 wallTint{1.0f};
    glm::vec3 metalTint{1.0f};
    // Air that swallows what is far: the share of colour left after d units is exp(-density d).
    glm::vec3 hazeColor{0.5f};
    float hazeDensity = 0;

    // The look of level `level` (from 1) with the given weather (a name of the level file's,
    // empty for clear air); a number outside the levels gets the plain daylight look.
    static LevelLook of(int level, std::string_view weather);
};

}  // namespace frontend
