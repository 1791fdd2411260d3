#include "frontend/hud/view_overlay.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "frontend/hud/hud.h"

namespace frontend {

namespace {

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// A world point on the view, which fills the window, in window pixels; none behind the camera.
std::optional<glm::vec2> project(const ViewCamera& cam, const ScreenMapping& mapping,
                                 const glm::vec3& p) {
    const glm::vec2 whole = mapping.fit().size;
    const float aspect = whole.x / whole.y;
    glm::vec4 clip = cam.projection(aspect) * cam.view() * glm::vec4(p, 1);
    if (clip.w <= 0.01f) return std::nullopt;
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    glm::vec2 screen = (ndc * 0.5f + 0.5f) * whole;
    return mapping.toWindow(screen);
}

// The view's box in window pixels.
WindowBox viewBox(const ScreenMapping& mapping) {
    return mapping.boxOnScreen(mapping.fit().whole());
}

// Black around a round window onto the view, with its reticle.
void paintScope(const ScreenMapping& mapping, ImDrawList& list) {
    const WindowBox view = viewBox(mapping);
    const glm::vec2 c = (view.min + view.max) / 2.0f;
    const float r = (view.max.y - view.min.y) * 0.46f;
    const ImU32 black = toU32({0, 0, 0, 1});
    list.AddRectFilled(im(view.min), ImVec2(c.x - r, view.max.y), black);
    list.AddRectFilled(ImVec2(c.x + r, view.min.y), im(view.max), black);
    // The corners of the square round the circle: a ring thick enough to cover them.
    const float thick = r * 0.5f;
    list.AddCircle(im(c), r + thick / 2 - 1, black, 96, thick);
    const ImU32 line = toU32({0, 0, 0, 0.9f});
    const float w = std::max(1.5f, 2 * mapping.scale());
    list.AddLine(ImVec2(c.x - r, c.y), ImVec2(c.x - r * 0.06f, c.y), line, w);
    list.AddLine(ImVec2(c.x + r * 0.06f, c.y), ImVec2(c.x + r, c.y), line, w);
    list.AddLine(ImVec2(c.x, c.y - r), ImVec2(c.x, c.y - r * 0.06f), line, w);
    list.AddLine(ImVec2(c.x, c.y + r * 0.06f), ImVec2(c.x, c.y + r), line, w);
    list.AddCircleFilled(im(c), w, toU32({0.9f, 0.1f, 0.1f, 1}));
}

// Red closing in from the screen's edges, and a wedge pointing the way the damage came from.
void paintDamage(const ViewFeedback& fb, const ScreenMapping& mapping, ImDrawList& list,
                 double time) {
    const WindowBox view = viewBox(mapping);
    const float s = mapping.scale();
    float strength = fb.damage() * 0.65f;
    // Low health keeps a pulse of red at the edges.
    if (fb.lowHealth()) strength = std::max(strength, 0.25f + 0.15f * float(std::sin(time * 5)));
    if (strength > 0) {
        const ImU32 red = toU32({0.8f, 0, 0, strength}), clear = toU32({0.8f, 0, 0, 0});
        const float depth = (view.max.y - view.min.y) * 0.22f;
        const glm::vec2 lo = view.min, hi = view.max;
        list.AddRectFilledMultiColor(im(lo), ImVec2(hi.x, lo.y + depth), red, red, clear, clear);
        list.AddRectFilledMultiColor(ImVec2(lo.x, hi.y - depth), im(hi), clear, clear, red, red);
        list.AddRectFilledMultiColor(im(lo), ImVec2(lo.x + depth, hi.y), red, clear, clear, red);
        list.AddRectFilledMultiColor(ImVec2(hi.x - depth, lo.y), im(hi), clear, red, red, clear);
    }
    if (fb.damage() > 0 && fb.damageBearing()) {
        const glm::vec2 c = (view.min + view.max) / 2.0f;
        const float a = *fb.damageBearing();
        const glm::vec2 dir{std::sin(a), -std::cos(a)};  // up the screen is straight ahead
        const glm::vec2 side{-dir.y, dir.x};
        const float r = 120 * s;
        const ImU32 col = toU32({1, 0.1f, 0.05f, 0.9f * fb.damage()});
        list.AddTriangleFilled(im(c + dir * (r + 34 * s)), im(c + dir * r + side * 26.0f * s),
                               im(c + dir * r - side * 26.0f * s), col);
    }
}

}  // namespace

void ViewOverlay::paintUnderWidgets(const FirstPersonScene& scene, const ViewFeedback& fb,
                                    const ScreenMapping& mapping, ImDrawList& list,
                                    const FontSet& fonts, double time) {
    if (!scene.camera) return;
    const float s = mapping.scale();
    if (fb.scoped()) paintScope(mapping, list);
    for (const auto& f : scene.figures) {
        if (f.info.kind != engine::MarkerInfo::Kind::Enemy || f.dead) continue;
        if (f.info.health <= 0 || f.info.health >= 1) continue;
        glm::vec3 head{f.position.x, f.bounds.max.y + 0.25f, f.position.z};
        float distance = glm::length(head - scene.camera->position);
        if (distance > scene.camera->farClip) continue;
        // A soldier behind a wall shows no bar through it.
        if (scene.wallBetween(scene.camera->position, head)) continue;
        auto at = project(*scene.camera, mapping, head);
        if (!at) continue;
        float width = std::clamp(60.0f * 10.0f / std::max(distance, 1.0f), 24.0f, 90.0f) * s;
        glm::vec2 lo = *at - glm::vec2(width / 2, 4 * s), hi = *at + glm::vec2(width / 2, 4 * s);
        list.AddRectFilled(im(lo - glm::vec2(1)), im(hi + glm::vec2(1)), toU32({0, 0, 0, 0.75f}));
        glm::vec4 fill = glm::mix(glm::vec4(0.95f, 0.15f, 0.1f, 1), glm::vec4(0.25f, 0.9f, 0.3f, 1),
                                  f.info.health);
        list.AddRectFilled(im(lo), ImVec2(lo.x + (hi.x - lo.x) * f.info.health, hi.y), toU32(fill));
    }

    // Coins rise and fade where they were earned.
    for (const auto& c : fb.coinPopups()) {
        const float k = fb.left(c.born, ViewFeedback::kCoinTime);
        auto at = project(*scene.camera, mapping, c.where + glm::vec3(0, (1 - k) * 0.8f, 0));
        if (!at) continue;
        const std::string text = "+" + std::to_string(c.amount) + " coins";
        const WindowBox box{*at - glm::vec2(90, 16) * s, *at + glm::vec2(90, 16) * s};
        fonts.drawBlock(list, text, 24 * s,
                        {box.min + glm::vec2(2 * s), box.max + glm::vec2(2 * s)},
                        toU32({0, 0, 0, 0.7f * k}));
        fonts.drawBlock(list, text, 24 * s, box, toU32({1, 0.82f, 0.2f, k}));
    }

    paintDamage(fb, mapping, list, time);
    if (fb.lowHealth()) {
        const WindowBox box = mapping.box(lowHealthRect());
        const float blink = 0.6f + 0.4f * float(std::sin(time * 8));
        list.AddRectFilled(im(box.min), im(box.max), toU32({0.45f, 0, 0, 0.7f * blink}), 6 * s);
        fonts.drawBlock(list, "LOW HEALTH: use a health pack", 20 * s, box, toU32({1, 1, 1, 1}));
    }

    // The kill feed: the newest kill on top, each line fading before it goes.
    const WindowBox feed = mapping.box(killFeedRect(), kKillFeedAnchor);
    const float lineH = 24 * s;
    int row = 0;
    for (auto it = fb.killFeed().rbegin(); it != fb.killFeed().rend(); ++it, ++row) {
        const float k = std::min(1.0f, 3 * fb.left(it->born, ViewFeedback::kKillFeedTime));
        const float w = fonts.width(it->text, 17 * s) + 16 * s;
        const glm::vec2 hi{feed.max.x, feed.min.y + lineH * float(row + 1)};
        const glm::vec2 lo{hi.x - w, hi.y - lineH + 2 * s};
        if (hi.y > feed.max.y) break;
        list.AddRectFilled(im(lo), im(hi), toU32({0.05f, 0.05f, 0.07f, 0.6f * k}), 4 * s);
        list.AddRectFilled(im(lo), ImVec2(lo.x + 4 * s, hi.y), toU32({0.95f, 0.2f, 0.1f, k}));
        fonts.drawBlock(list, it->text, 17 * s, {lo + glm::vec2(8 * s, 0), hi}, toU32({1, 1, 1, k}),
                        FontSet::Align::Left);
    }

    auto nearest = scene.nearestDeadlyZone();
    if (nearest && *nearest < kWarningDistance) {
        // Stronger and faster as the player closes in.
        float closeness = 1.0f - *nearest / kWarningDistance;
        float blink = 0.6f + 0.4f * float(std::sin(time * (6.0 + 6.0 * closeness)));
        WindowBox box = mapping.box({340, 200, 600, 56});
        list.AddRectFilled(im(box.min), im(box.max), toU32({0.55f, 0.02f, 0.02f, 0.75f * blink}),
                           8 * s);
        list.AddRect(im(box.min), im(box.max), toU32({1, 0.85f, 0.1f, blink}), 8 * s, 0, 3 * s);
        fonts.drawBlock(list, "DANGER: DEADLY ZONE AHEAD", 30 * s, box, toU32({1, 1, 1, 1}));
    }
    Hud::paint(scene, mapping, list, fonts);
}

void ViewOverlay::paintCrosshair(const ViewFeedback& fb, const ScreenMapping& mapping,
                                 ImDrawList& list) {
    // Over a panel that covers the view (won, lost, paused) there is nothing to aim at.
    if (fb.covered()) return;
    const float s = mapping.scale();
    glm::vec2 c = mapping.toWindow(mapping.fit().size / 2.0f);
    // Through the scope its reticle is the crosshair; the markers still show.
    if (!fb.scoped()) {
        const float gap = 6 * s, arm = 12 * s;
        const glm::vec2 dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        const glm::vec4 lines = fb.enemyInCrosshair() ? kCrosshairOnEnemy : kCrosshair;
        // A dark outline under the lines, so it reads on sky and on walls alike.
        for (int pass = 0; pass < 2; ++pass) {
            ImU32 color = pass == 0 ? toU32({0, 0, 0, 0.7f}) : toU32(lines);
            float thickness = (pass == 0 ? 4.0f : 2.0f) * s;
            for (glm::vec2 d : dirs)
                list.AddLine(im(c + d * gap), im(c + d * (gap + arm)), color, thickness);
            list.AddCircleFilled(im(c), (pass == 0 ? 2.5f : 1.5f) * s, color);
        }
    }
    // A hit: four short white ticks on the diagonals. A kill: longer, thicker red ones.
    const glm::vec2 diagonals[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    auto ticks = [&](float from, float to, float width, glm::vec4 color) {
        for (glm::vec2 d : diagonals) {
            const glm::vec2 n = glm::normalize(d);
            list.AddLine(im(c + n * from * s), im(c + n * to * s), toU32({0, 0, 0, color.a * 0.6f}),
                         (width + 2) * s);
            list.AddLine(im(c + n * from * s), im(c + n * to * s), toU32(color), width * s);
        }
    };
    if (float k = fb.killMarker(); k > 0) {
        ticks(9, 26, 3.5f, {kKillMarker.r, kKillMarker.g, kKillMarker.b, std::min(1.0f, 2 * k)});
    } else if (float h = fb.hitMarker(); h > 0) {
        ticks(8, 17, 2, {kHitMarker.r, kHitMarker.g, kHitMarker.b, std::min(1.0f, 2 * h)});
    }
}

}  // namespace frontend
