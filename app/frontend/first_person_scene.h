#pragma once
// What the player's camera sees, read from the world each frame: the camera's pose, field of
// view, far clip and the scene's fog, the level's boxes sorted into materials, the deadly zones,
// and the things that move (enemies, grenades, the bomb, bodies). Nothing here draws; the
// renderer and the overlay take it from here.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "frontend/level_view.h"
#include "platform/engine/world.h"
#include "platform/engine/world_marker.h"
#include "platform/physics/physics.h"

namespace frontend {

// How a box of the level looks.
enum class Surface { Floor, Wall, Crate, Metal, Hazard, Plain };

struct ViewCamera {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0, 0, 1};
    glm::vec3 right{1, 0, 0};
    glm::vec3 up{0, 1, 0};
    float verticalFov = 60;  // degrees
    float nearClip = 0.05f;
    float farClip = 1000;

    // Camera space as OpenGL has it: x right, y up, looking down -z.
    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
};

struct SceneFog {
    bool on = false;
    glm::vec4 color{0.5f};
    // Linear fog from `start` to the far clip, where it is complete.
    float start = 0;
    float end = 1000;
};

struct FirstPersonScene {
    struct Box {
        engine::Bounds bounds;
        Surface surface;
    };
    // A thing that moves, drawn as a box turned to its facing.
    struct Figure {
        glm::vec3 position;  // its feet
        glm::vec3 forward;
        engine::MarkerInfo info;
        engine::Bounds bounds;  // its collider, or a box around the position
    };

    std::optional<ViewCamera> camera;  // none: no camera in the scene, nothing to see
    SceneFog fog;
    std::vector<Box> boxes;
    std::vector<engine::Bounds> deadlyZones;
    std::vector<Figure> figures;
    std::vector<LevelContents::Body> bodies;

    // The nearest deadly zone's horizontal distance from the camera, if there is one.
    std::optional<float> nearestDeadlyZone() const;

    static FirstPersonScene collect(const engine::World& world,
                                    const engine::PlatformState& platform,
                                    const LevelContents& contents);
};

// The surface of a static box of the level, from its shape: flat ones are floor, low blocks
// crates, tall bulky ones metal containers, tall thin ones concrete walls.
Surface surfaceOf(const engine::Bounds& box);

}  // namespace frontend
