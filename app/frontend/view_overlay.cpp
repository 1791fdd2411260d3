/*
 * Paints health bars, a blinking danger banner and the crosshair into an ImGui draw list. World
 * points go through project onto the reference screen, and ScreenMapping turns reference
 * coordinates into window pixels, its scale also sizing bars, text and lines. Nothing is kept
 * between calls: blinking comes from the time passed in.
 */
#include "frontend/view_overlay.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <optional>

namespace frontend {

namespace {

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// A world point on the reference screen's view, in window pixels; none behind the camera.
std::optional<glm::vec2> project(const ViewCamera& cam, const ScreenMapping& mapping,
                                 const glm::vec3& p) {
    // The reference screen's shape, not the window's, since the mapping accounts for the window
    // afterwards.
    float aspect = float(engine::kScreenWidth) / float(engine::kScreenHeight);
    glm::vec4 clip = cam.projection(aspect) * cam.view() * glm::vec4(p, 1);
    // Behind the camera w is negative and the division would mirror the point into view; the
    // margin also avoids dividing by almost zero.
    if (clip.w <= 0.01f) return std::nullopt;
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Moves -1..1 to reference pixels with the origin at the bottom left, as toWindow expects.
    glm::vec2 screen = (ndc * 0.5f + 0.5f) * glm::vec2(engine::kScreenWidth, engine::kScreenHeight);
    return mapping.toWindow(screen);
}

}  // namespace

void ViewOverlay::paintUnderWidgets(const FirstPersonScene& scene, const ScreenMapping& mapping,
                                    ImDrawList& list, const FontSet& fonts, double time) {
    if (!scene.camera) return;
    const float s = mapping.scale();
    for (const auto& f : scene.figures) {
        if (f.info.kind != engine::MarkerInfo::Kind::Enemy) continue;
        // Only damaged, living enemies get a bar, which also keeps the fill below within its
        // frame.
        if (f.info.health <= 0 || f.info.health >= 1) continue;
        glm::vec3 head{f.position.x, f.bounds.max.y + 0.25f, f.position.z};
        float distance = glm::length(head - scene.camera->position);
        if (distance > scene.camera->farClip) continue;
        auto at = project(*scene.camera, mapping, head);
        if (!at) continue;
        // Before scaling, the bar is 60 wide at a distance of 10, at most 90 when nearer than
        // about 6.7, and 24 from 25 onwards.
        float width = std::clamp(60.0f * 10.0f / std::max(distance, 1.0f), 24.0f, 90.0f) * s;
        glm::vec2 lo = *at - glm::vec2(width / 2, 4 * s), hi = *at + glm::vec2(width / 2, 4 * s);
        list.AddRectFilled(im(lo - glm::vec2(1)), im(hi + glm::vec2(1)), toU32({0, 0, 0, 0.75f}));
        glm::vec4 fill = glm::mix(glm::vec4(0.95f, 0.15f, 0.1f, 1), glm::vec4(0.25f, 0.9f, 0.3f, 1),
                                  f.info.health);
        list.AddRectFilled(im(lo), ImVec2(lo.x + (hi.x - lo.x) * f.info.health, hi.y), toU32(fill));
    }

    auto nearest = scene.nearestDeadlyZone();
    if (nearest && *nearest < kWarningDistance) {
        // Stronger and faster as the player closes in.
        float closeness = 1.0f - *nearest / kWarningDistance;
        // At a distance of 3, closeness is 0.5 and the sine's rate is 9; blink stays between 0.2
        // and 1.
        float blink = 0.6f + 0.4f * float(std::sin(time * (6.0 + 6.0 * closeness)));
        WindowBox box = mapping.box({340, 200, 600, 56});
        list.AddRectFilled(im(box.min), im(box.max), toU32({0.55f, 0.02f, 0.02f, 0.75f * blink}),
                           8 * s);
        list.AddRect(im(box.min), im(box.max), toU32({1, 0.85f, 0.1f, blink}), 8 * s, 0, 3 * s);
        fonts.drawBlock(list, "DANGER: DEADLY ZONE AHEAD", 30 * s, box, toU32({1, 1, 1, 1}));
    }
}

void ViewOverlay::paintCrosshair(const ScreenMapping& mapping, ImDrawList& list) {
    const float s = mapping.scale();
    glm::vec2 c = mapping.toWindow({engine::kScreenWidth / 2.0f, engine::kScreenHeight / 2.0f});
    // Each arm runs from 6 to 18 reference pixels out, leaving the centre free for the dot.
    const float gap = 6 * s, arm = 12 * s;
    const glm::vec2 dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // A dark outline under white lines, so it reads on sky and on walls alike.
    for (int pass = 0; pass < 2; ++pass) {
        ImU32 color = pass == 0 ? toU32({0, 0, 0, 0.7f}) : toU32({1, 1, 1, 0.95f});
        float thickness = (pass == 0 ? 4.0f : 2.0f) * s;
        for (glm::vec2 d : dirs)
            list.AddLine(im(c + d * gap), im(c + d * (gap + arm)), color, thickness);
        list.AddCircleFilled(im(c), (pass == 0 ? 2.5f : 1.5f) * s, color);
    }
}

}  // namespace frontend
