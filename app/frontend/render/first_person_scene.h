#pragma once
// What the player's camera sees, read from the world each frame: the camera's pose, field of
// view, far clip and the scene's fog, the level's boxes sorted into materials, the deadly zones,
// and the things that move (enemies, grenades, the bomb, bodies). Nothing here draws; the
// renderer and the overlay take it from here.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frontend/hud/level_view.h"
#include "frontend/render/level_look.h"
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
        // The object it stands for: the same from frame to frame while it lives.
        const engine::GameObject* body = nullptr;
        // An enemy soldier: which kit's (1 or 2, 0 when neither), whether it is dead, how long
        // its body stays, its reach and the clip its animation plays.
        int kit = 0;
        bool dead = false;
        float corpseTime = 3;
        float range = 0;
        std::string clip;
        // The shots it has fired so far, where the last one ended and whether it struck.
        long shotsFired = 0;
        glm::vec3 shotEnd{0.0f};
        bool shotHit = false;
    };
    // The mission's props that are places rather than bodies.
    struct Prop {
        enum class Kind { Car, BombPlace } kind;
        engine::Bounds bounds;
    };
    // What the player carries and how it stands.
    struct PlayerStatus {
        float hitPoints = 0;
        float maxHitPoints = 100;
        std::string gun;      // the shown name of the gun in hand; empty without one
        long shotsFired = 0;  // by the gun in hand
        int rounds = -1;      // in the magazine of the gun in hand; negative when it does not count
        int spareRounds = 0;  // in its reserve
        bool reloading = false;
        bool zoomed = false;  // the view narrowed
        bool scoped = false;  // zoomed with a gun that has a scope
        int grenades = 0;
        int healthPacks = -1;  // negative when the game keeps none
        int coins = 0;
    };
    // The level's counters as the game keeps them.
    struct Tally {
        int kills = 0;  // of the first kit's soldiers only: the second kit's are not counted
        int score = 0;
        int shotsThatHit = 0;  // the player's shots that struck anything, walls too
        int grenadesThrown = 0;
    };
    // The level's mission as the play screen states it.
    struct MissionStatus {
        std::string title;
        std::string objective;
        int enemiesLeft = -1;  // negative when the level does not count them
        int enemiesTotal = 0;
        std::string countdown;  // the shown time left, empty without a countdown
    };

    std::optional<ViewCamera> camera;         // none: no camera in the scene, nothing to see
    const engine::GameObject* eye = nullptr;  // the camera's object
    SceneFog fog;
    // The level's own sky, light, surfaces and air; plain daylight outside a level.
    LevelLook look;
    std::vector<Box> boxes;  // stairs among them, step by step
    struct Ramp {
        engine::Slope slope;
        Surface surface;
    };
    std::vector<Ramp> ramps;
    std::vector<engine::Bounds> deadlyZones;
    std::vector<Figure> figures;
    std::vector<LevelContents::Body> bodies;
    std::vector<Prop> props;
    std::optional<PlayerStatus> player;
    std::optional<Tally> tally;  // none when the scene keeps no counters
    // A panel's shade covers the whole screen (paused, won, lost): the view is not played.
    bool covered = false;
    MissionStatus mission;

    // The nearest deadly zone's horizontal distance from the camera, if there is one.
    std::optional<float> nearestDeadlyZone() const;
    // Whether one of the level's boxes stands between `from` and `to`; a box that holds `from`
    // (the camera inside a shelter's bounds) does not count.
    bool wallBetween(const glm::vec3& from, const glm::vec3& to) const;

    static FirstPersonScene collect(const engine::World& world,
                                    const engine::PlatformState& platform,
                                    const LevelContents& contents);
};

// The surface of a static box of the level, from its shape: flat ones are floor, low blocks
// crates, tall bulky ones metal containers, tall thin ones concrete walls.
Surface surfaceOf(const engine::Bounds& box);

}  // namespace frontend
