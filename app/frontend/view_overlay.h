#pragma once
// What is drawn over the first-person view and under the widgets: health bars over damaged
// enemies, the warning as the player nears a deadly zone, and the crosshair, which goes over the
// widgets too so no control ever hides it.
#include <imgui.h>

#include "frontend/first_person_scene.h"
#include "frontend/font_set.h"
#include "frontend/screen_mapping.h"

namespace frontend {

class ViewOverlay {
  public:
    // The warning shows this close to a deadly zone (world units, on the ground).
    static constexpr float kWarningDistance = 6;

    static void paintUnderWidgets(const FirstPersonScene& scene, const ScreenMapping& mapping,
                                  ImDrawList& list, const FontSet& fonts, double time);
    static void paintCrosshair(const ScreenMapping& mapping, ImDrawList& list);
};

}  // namespace frontend
