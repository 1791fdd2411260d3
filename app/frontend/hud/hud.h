#pragma once
// The play screen's read-outs over the first-person view: a labelled health bar, the gun in hand
// and its rounds, grenades, health packs and coins with their icons, the level's tally (kills,
// score, shots that hit, grenades thrown), and a line with the mission's objective, the enemies
// left and the time left where the mission counts down. Each value is shown here once, named.
#include <imgui.h>

#include "frontend/art/font_set.h"
#include "frontend/render/first_person_scene.h"
#include "frontend/window/screen_mapping.h"

namespace frontend {

class Hud {
  public:
    // Where the parts sit on the reference screen: the status strip low in the middle, between
    // the movement pad and the action buttons, and the mission line high in the middle; both
    // well clear of the crosshair.
    // Places on the reference screen, and the screen edges they keep to.
    static engine::ScreenRect statusRect() { return {290, 106, 510, 66}; }
    static constexpr engine::Anchor kStatusAnchor{0.5f, 0};
    static engine::ScreenRect missionRect() { return {405, 614, 655, 52}; }
    static constexpr engine::Anchor kMissionAnchor{0.5f, 1};
    // The tally at the top left, beside the minimap.
    static engine::ScreenRect tallyRect() { return {12, 530, 200, 120}; }
    static constexpr engine::Anchor kTallyAnchor{0, 1};
    static inline const glm::vec4 kHealthy{0.25f, 0.85f, 0.3f, 1};
    static inline const glm::vec4 kHurt{0.95f, 0.2f, 0.12f, 1};

    static void paint(const FirstPersonScene& scene, const ScreenMapping& mapping, ImDrawList& list,
                      const FontSet& fonts);
};

}  // namespace frontend
