#pragma once
// The level seen from above, as the play screen's minimap: ground and walls from the static box
// colliders, deadly zones and other trigger volumes, moving bodies, and the gameplay objects that
// describe themselves as markers (the player and its facing, enemies, grenades, the bomb).
#include <imgui.h>

#include <glm/glm.hpp>
#include <vector>

#include "frontend/art/font_set.h"
#include "frontend/window/screen_mapping.h"
#include "platform/engine/world.h"
#include "platform/engine/world_marker.h"
#include "platform/physics/physics.h"

namespace frontend {

// The colours of the level view.
struct LevelPalette {
    static inline const glm::vec4 ground{0.27f, 0.33f, 0.25f, 1.0f};
    static inline const glm::vec4 wall{0.58f, 0.58f, 0.62f, 1.0f};
    static inline const glm::vec4 trigger{1.0f, 0.78f, 0.2f, 1.0f};
    static inline const glm::vec4 deadly{0.95f, 0.1f, 0.08f, 1.0f};
    static inline const glm::vec4 body{0.6f, 0.6f, 0.6f, 1.0f};
    static inline const glm::vec4 player{0.2f, 0.6f, 1.0f, 1.0f};
    static inline const glm::vec4 enemy{0.92f, 0.25f, 0.2f, 1.0f};
    static inline const glm::vec4 grenade{0.4f, 0.52f, 0.16f, 1.0f};
    static inline const glm::vec4 bomb{0.1f, 0.1f, 0.1f, 1.0f};
    static inline const glm::vec4 bombRing{1.0f, 0.5f, 0.1f, 1.0f};
    static inline const glm::vec4 pickup{1.0f, 0.9f, 0.2f, 1.0f};
    static inline const glm::vec4 other{0.8f, 0.5f, 0.9f, 1.0f};
};

struct LevelContents {
    std::vector<engine::Bounds> solids;  // static, non-trigger boxes: ground and walls
    std::vector<engine::Slope> slopes;   // ramps and stairs
    struct Ladder {
        glm::vec3 base;  // against its wall, at its foot's height
        glm::vec3 out;   // from the wall towards its foot, level
        float top;       // the height it leads up to
    };
    std::vector<Ladder> ladders;
    std::vector<engine::Bounds> triggers;  // trigger volumes that do no harm
    std::vector<engine::Bounds> deadly;    // trigger volumes that end the game on entry
    struct Body {
        glm::vec3 position;
        float radius;
        const engine::GameObject* object;
    };
    std::vector<Body> bodies;  // moving things that carry no marker
    struct Marker {
        glm::vec3 position;
        glm::vec3 forward;
        engine::MarkerInfo info;
        const engine::GameObject* object;  // the object carrying the marker
    };
    std::vector<Marker> markers;

    bool empty() const {
        return solids.empty() && slopes.empty() && triggers.empty() && deadly.empty() &&
               bodies.empty() && markers.empty();
    }
};

// Top-down projection, north up: world x to the right, world z up the window.
class LevelProjection {
  public:
    // Fits the whole level into the window rectangle.
    LevelProjection(const LevelContents& contents, const WindowBox& area);
    // `span` world units across the rectangle's shorter side, centred on the player (on the
    // level's centre when it has none).
    LevelProjection(const LevelContents& contents, const WindowBox& area, float span);
    glm::vec2 toWindow(const glm::vec3& world) const;
    float pixelsPerUnit() const { return scale_; }

  private:
    glm::vec2 centreWorld_{0.0f};  // x, z
    glm::vec2 centreWindow_{0.0f};
    float scale_ = 1;
};

class LevelView {
  public:
    // The shown 3D content of the scene; empty for a scene of widgets only.
    static LevelContents collect(const engine::World& world);
    // The map inside `area`, clipped to it.
    static void paint(const LevelContents& contents, const LevelProjection& view,
                      const WindowBox& area, ImDrawList& list);
    // The play screen's minimap: the level around the player in a corner of the screen.
    static void paintMinimap(const LevelContents& contents, const ScreenMapping& mapping,
                             ImDrawList& list, const FontSet& fonts);
    // Where the minimap sits on the reference screen.
    static engine::ScreenRect minimapRect();
    // It sits beside the tally in the top-left corner and keeps to that corner on any screen.
    static constexpr engine::Anchor kMinimapAnchor{0, 1};
    // World units across the minimap.
    static constexpr float kMinimapSpan = 44;
};

}  // namespace frontend
