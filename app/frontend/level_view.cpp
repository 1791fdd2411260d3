/*
 * Turns the running world into a flat map seen from above. One pass over the world's objects sorts
 * them into solid boxes, trigger boxes, unmarked bodies and markers. A projection built from that
 * result picks the centre and one scale for both axes, and the painter then draws from the
 * collected values alone, without going back to the objects. Nothing is kept between calls, so
 * what is drawn is as fresh as the contents handed in. The order of drawing is the only depth the
 * map has: whatever comes later covers what came before.
 */
#include "frontend/level_view.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/log.h"

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// The view shows at least this many world units across, and follows the player once the level
// is wider than the larger span.
constexpr float kMinSpan = 10;
constexpr float kMaxSpan = 80;
// Boxes up to this tall are floors and ground; taller ones are walls.
constexpr float kWallHeight = 1.0f;

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Matches derived types too, through the cast. Components marked destroyed can still be in the
// list, so they are passed over; disabled ones still count here, though collect skips them.
template <class T>
bool hasLive(const engine::GameObject& o) {
    for (const auto& c : o.components())
        if (!c->destroyed() && dynamic_cast<T*>(c.get())) return true;
    return false;
}

// Whether the object moves on its own or belongs to something that does: its colliders are
// hit boxes, not level geometry.
bool isMoving(const engine::GameObject* o) {
    // Starts at the object itself and climbs to the root, so a collider on a child of a marked or
    // moving object counts as moving too.
    for (; o; o = o->parent())
        if (hasLive<engine::WorldMarker>(*o) || hasLive<engine::Rigidbody>(*o) ||
            hasLive<engine::CharacterController>(*o))
            return true;
    return false;
}

// The controller's radius wins over a collider; a box 2 wide and 6 deep gives 3, half its longer
// horizontal side.
float footprintRadius(const engine::GameObject& o) {
    if (auto* cc = o.getComponent<engine::CharacterController>()) return cc->radius;
    if (auto* col = o.getComponent<engine::Collider>()) {
        engine::Bounds b = col->bounds();
        return std::max(b.max.x - b.min.x, b.max.z - b.min.z) / 2;
    }
    return 0.5f;
}

}  // namespace

LevelContents LevelView::collect(const engine::World& world) {
    LevelContents out;
    for (engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        const bool moving = isMoving(o);
        bool marked = false;
        bool body = false;
        for (const auto& c : o->components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* m = dynamic_cast<engine::WorldMarker*>(c.get())) {
                marked = true;
                // A marker that throws loses only its own entry and the pass goes on. The flag is
                // set before the call, so the object is not drawn as a plain body instead.
                try {
                    out.markers.push_back(
                        {o->transform().position(), o->transform().forward(), m->marker()});
                } catch (const std::exception& e) {
                    engine::Log::error(c->typeName() + ".marker failed: " + e.what());
                }
            }
            if (dynamic_cast<engine::Rigidbody*>(c.get()) ||
                dynamic_cast<engine::CharacterController*>(c.get()))
                body = true;
            if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && !moving)
                (col->isTrigger ? out.triggers : out.solids).push_back(col->bounds());
        }
        // Decided after the loop because the marker may come later in the component list than the
        // rigidbody. An object with several moving components still adds one body.
        if (body && !marked) out.bodies.push_back({o->transform().position(), footprintRadius(*o)});
    }
    return out;
}

LevelProjection::LevelProjection(const LevelContents& contents, glm::vec2 windowSize) {
    // Starts inside out, so the first point included sets both corners; with no points at all, lo
    // stays above hi, which is the test for an empty level below.
    glm::vec2 lo{1e30f}, hi{-1e30f};
    auto include = [&](const glm::vec3& p) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    };
    // Two opposite corners are enough, as height is dropped. Bodies and markers count by their
    // centre alone.
    for (const auto& b : contents.solids) include(b.min), include(b.max);
    for (const auto& b : contents.triggers) include(b.min), include(b.max);
    for (const auto& b : contents.bodies) include(b.position);
    const LevelContents::Marker* player = nullptr;
    for (const auto& m : contents.markers) {
        include(m.position);
        if (m.info.kind == Kind::Player && !player) player = &m;
    }
    if (lo.x > hi.x) lo = hi = glm::vec2(0.0f);

    // Keeps the divisions below away from zero when everything lies on one point or one line.
    glm::vec2 span = glm::max(hi - lo, glm::vec2(kMinSpan));
    centreWorld_ = (lo + hi) / 2.0f;
    // Only a level too wide for the limit, and with a player, is cropped: 200 by 50 units becomes
    // 80 by 50 around the player. Without a player the whole level is fitted, however large.
    if (player && (span.x > kMaxSpan || span.y > kMaxSpan)) {
        centreWorld_ = {player->position.x, player->position.z};
        span = glm::min(span, glm::vec2(kMaxSpan));
    }
    // The smaller ratio lets both axes fit, with 8% left over as margin. For 80 by 50 units in 800
    // by 600 pixels: min(10, 12) * 0.92 = 9.2 pixels per unit.
    scale_ = std::min(windowSize.x / span.x, windowSize.y / span.y) * 0.92f;
    if (scale_ <= 0) scale_ = 1;
    centreWindow_ = windowSize / 2.0f;
}

glm::vec2 LevelProjection::toWindow(const glm::vec3& p) const {
    // z is negated because window y grows downwards. At 9.2 pixels per unit, a point 10 units
    // right of and 10 beyond the centre of an 800 by 600 window lands at (492, 208).
    return centreWindow_ + glm::vec2(p.x - centreWorld_.x, -(p.z - centreWorld_.y)) * scale_;
}

void LevelView::paint(const LevelContents& contents, const engine::PlatformState& platform,
                      ImDrawList& list, glm::vec2 windowSize, const FontSet& fonts) {
    LevelProjection view(contents, windowSize);
    glm::vec4 background = platform.fog
                               ? glm::mix(LevelPalette::background, platform.fogColor, 0.35f)
                               : LevelPalette::background;
    // The blend mixes alpha as well, so it is set back to opaque.
    background.a = 1;
    list.AddRectFilled(ImVec2(0, 0), im(windowSize), toU32(background));

    // Takes max z for the top corner, since the projection flips that axis.
    auto corners = [&](const engine::Bounds& b) {
        return std::pair{view.toWindow({b.min.x, 0, b.max.z}),
                         view.toWindow({b.max.x, 0, b.min.z})};
    };
    // Lower boxes first, so walls and raised floors lie on the ground.
    std::vector<engine::Bounds> solids = contents.solids;
    // Sorts a copy by the height of the top; boxes with equal tops keep their collected order.
    std::stable_sort(solids.begin(), solids.end(),
                     [](const auto& a, const auto& b) { return a.max.y < b.max.y; });
    for (const auto& b : solids) {
        auto [tl, br] = corners(b);
        // Judged by the box's own thickness, not its altitude: a thin floor high up is still
        // ground.
        bool wall = b.max.y - b.min.y > kWallHeight;
        glm::vec4 fill = wall ? LevelPalette::wall : LevelPalette::ground;
        list.AddRectFilled(im(tl), im(br), toU32(fill));
        list.AddRect(im(tl), im(br), toU32(glm::vec4(glm::vec3(fill) * (wall ? 0.7f : 1.3f), 1)));
    }
    for (const auto& b : contents.triggers) {
        auto [tl, br] = corners(b);
        list.AddRectFilled(im(tl), im(br),
                           toU32({LevelPalette::trigger.r, LevelPalette::trigger.g,
                                  LevelPalette::trigger.b, 0.12f}));
        list.AddRect(im(tl), im(br), toU32(LevelPalette::trigger), 0, 0, 2);
    }

    // Half a world unit, held between 5 and 18 pixels so markers stay readable at any zoom: at 9.2
    // pixels per unit, 4.6 becomes 5.
    const float r = std::clamp(0.5f * view.pixelsPerUnit(), 5.0f, 18.0f);
    for (const auto& b : contents.bodies)
        list.AddCircleFilled(im(view.toWindow(b.position)),
                             std::clamp(b.radius * view.pixelsPerUnit(), 3.0f, 18.0f),
                             toU32(LevelPalette::body));

    // Small things first and the player last, so it is never hidden.
    constexpr Kind kOrder[] = {Kind::Other, Kind::Pickup, Kind::Grenade,
                               Kind::Bomb,  Kind::Enemy,  Kind::Player};
    for (Kind kind : kOrder) {
        for (const auto& m : contents.markers) {
            if (m.info.kind != kind) continue;
            glm::vec2 p = view.toWindow(m.position);
            switch (kind) {
                case Kind::Player: {
                    list.AddCircleFilled(im(p), r, toU32(LevelPalette::player));
                    glm::vec2 facing{m.forward.x, -m.forward.z};
                    // A player facing straight up or down has no direction on the map, and
                    // normalizing a zero vector would give NaN, so the wedge is left out.
                    if (glm::length(facing) > 1e-4f) {
                        facing = glm::normalize(facing);
                        glm::vec2 side{-facing.y, facing.x};
                        list.AddTriangleFilled(im(p + facing * r * 2.2f), im(p + side * r * 0.6f),
                                               im(p - side * r * 0.6f), toU32(glm::vec4(1)));
                    }
                    break;
                }
                case Kind::Enemy:
                    list.AddCircleFilled(im(p), r, toU32(LevelPalette::enemy));
                    break;
                case Kind::Grenade:
                    list.AddCircleFilled(im(p), r * 0.55f, toU32(LevelPalette::grenade));
                    list.AddCircle(im(p), r * 0.55f, toU32(glm::vec4(1)), 0, 1.5f);
                    break;
                case Kind::Bomb:
                    list.AddCircleFilled(im(p), r * 0.9f, toU32(LevelPalette::bomb));
                    list.AddCircle(im(p), r * 0.9f, toU32(LevelPalette::bombRing), 0, 3);
                    break;
                case Kind::Pickup:
                    list.AddQuadFilled(ImVec2(p.x, p.y - r * 0.7f), ImVec2(p.x + r * 0.7f, p.y),
                                       ImVec2(p.x, p.y + r * 0.7f), ImVec2(p.x - r * 0.7f, p.y),
                                       toU32(LevelPalette::pickup));
                    break;
                case Kind::Other:
                    list.AddCircleFilled(im(p), r * 0.6f, toU32(LevelPalette::other));
                    break;
            }
            // Negative health means no bar; zero still draws the dark backing with no fill.
            if (m.info.health >= 0) {
                float h = std::clamp(m.info.health, 0.0f, 1.0f);
                glm::vec2 barMin = p + glm::vec2(-r * 1.5f, -r - 8);
                glm::vec2 barMax = barMin + glm::vec2(r * 3, 4);
                list.AddRectFilled(im(barMin), im(barMax), toU32({0, 0, 0, 0.8f}));
                glm::vec4 fill =
                    glm::mix(glm::vec4(0.9f, 0.15f, 0.1f, 1), glm::vec4(0.2f, 0.85f, 0.3f, 1), h);
                list.AddRectFilled(im(barMin),
                                   ImVec2(barMin.x + (barMax.x - barMin.x) * h, barMax.y),
                                   toU32(fill));
            }
            if (!m.info.label.empty())
                fonts.drawBlock(list, m.info.label, 14,
                                {p + glm::vec2(r + 4, -8), p + glm::vec2(r + 400, 8)},
                                toU32(glm::vec4(1, 1, 1, 0.85f)), FontSet::Align::Left);
        }
    }
}

}  // namespace frontend
