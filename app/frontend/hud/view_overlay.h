#pragma once
// What is drawn over the first-person view and under the widgets: health bars over damaged
// enemies, coins popping up where they are earned, the sniper's scope, the red of damage with
// the way it came from, the low-health warning, the kill feed, the warning as the player nears
// a deadly zone and the HUD; then the crosshair with its hit and kill markers, which goes over
// the widgets too so no control ever hides it (but not over a panel that covers the view).
#include <imgui.h>

#include "frontend/art/font_set.h"
#include "frontend/render/first_person_scene.h"
#include "frontend/render/view_feedback.h"
#include "frontend/window/screen_mapping.h"

namespace frontend {

class ViewOverlay {
  public:
    // The warning shows this close to a deadly zone (world units, on the ground).
    static constexpr float kWarningDistance = 6;

    // Where the kill feed and the low-health warning sit on the reference screen.
    static engine::ScreenRect killFeedRect() { return {880, 540, 390, 96}; }
    static constexpr engine::Anchor kKillFeedAnchor{1, 1};
    static engine::ScreenRect lowHealthRect() { return {480, 262, 320, 34}; }
    // The crosshair's colours: over nothing, and over an enemy.
    static inline const glm::vec4 kCrosshair{1, 1, 1, 0.95f};
    static inline const glm::vec4 kCrosshairOnEnemy{1, 0.2f, 0.15f, 1};
    static inline const glm::vec4 kHitMarker{1, 1, 1, 1};
    static inline const glm::vec4 kKillMarker{1, 0.15f, 0.1f, 1};

    static void paintUnderWidgets(const FirstPersonScene& scene, const ViewFeedback& feedback,
                                  const ScreenMapping& mapping, ImDrawList& list,
                                  const FontSet& fonts, double time);
    static void paintCrosshair(const ViewFeedback& feedback, const ScreenMapping& mapping,
                               ImDrawList& list);
};

}  // namespace frontend
