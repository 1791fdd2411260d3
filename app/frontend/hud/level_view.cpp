/*
 * Sorts the world's live objects into plain lists of level geometry, zones, markers and bodies,
 * then draws those lists as a plan seen from above. Collecting reads the world and keeps what it
 * finds; painting works from the lists alone. A projection between the two turns world x and z
 * into window positions, either fitting the whole level or centring on the player at a fixed span.
 * The minimap uses the second kind and adds a background, a frame and a north mark.
 */
#include "frontend/hud/level_view.h"

#include <algorithm>

#include "levels/gameover.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/navigation.h"

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// The whole-level view shows at least this many world units across.
constexpr float kMinSpan = 10;
// Boxes up to this tall are floors and ground; taller ones are walls.
constexpr float kWallHeight = 1.0f;

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Looks through the object's own components for one of type T that is not destroyed. Disabled ones
// count too, unlike in `collect`, which skips them.
template <class T>
bool hasLive(const engine::GameObject& o) {
    for (const auto& c : o.components())
        if (!c->destroyed() && dynamic_cast<T*>(c.get())) return true;
    return false;
}

// Whether the object moves on its own or belongs to something that does: its colliders are
// hit boxes, not level geometry.
bool isMoving(const engine::GameObject* o) {
    // Climbs to the root, so a hit box on a child is recognised by the controller or body on its
    // parent. A disabled controller still counts, so switching one off does not turn a character
    // into scenery.
    for (; o; o = o->parent())
        if (hasLive<engine::WorldMarker>(*o) || hasLive<engine::Rigidbody>(*o) ||
            hasLive<engine::CharacterController>(*o))
            return true;
    return false;
}

// Prefers the controller's radius, then half the longer horizontal side of the collider's bounds,
// then half a unit. A collider 2 by 1 seen from above gives 1.
float footprintRadius(const engine::GameObject& o) {
    if (auto* cc = o.getComponent<engine::CharacterController>()) return cc->radius;
    if (auto* col = o.getComponent<engine::Collider>()) {
        engine::Bounds b = col->bounds();
        return std::max(b.max.x - b.min.x, b.max.z - b.min.z) / 2;
    }
    return 0.5f;
}

}  // namespace

// Inactive objects and disabled or destroyed components contribute nothing. Markers and bodies are
// given the object's pointer, so use the result while those objects still exist.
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
                // Set before `marker()` is called: if that throws, the failure is logged and the
                // object does not turn up as a nameless body instead.
                marked = true;
                try {
                    out.markers.push_back(
                        {o->transform().position(), o->transform().forward(), m->marker(), o});
                } catch (const std::exception& e) {
                    engine::Log::error(c->typeName() + ".marker failed: " + e.what());
                }
            }
            if (dynamic_cast<engine::Rigidbody*>(c.get()) ||
                dynamic_cast<engine::CharacterController*>(c.get()))
                body = true;
            if (auto* link = dynamic_cast<engine::NavLink*>(c.get()); link && link->link.ladder) {
                // The horizontal direction from the link's `to` end towards its `from` end. From
                // (0, 0, 2) to (0, 3, 0) it is (0, 0, 1), stored with the height 3.
                glm::vec3 away = link->link.from - link->link.to;
                away.y = 0;
                // A vertical link leaves a length near zero, which must not be normalised because
                // the division would give invalid numbers.
                if (glm::length(away) > 1e-4f) away = glm::normalize(away);
                out.ladders.push_back({*link->link.ladder, away, link->link.to.y});
            }
            auto* col = dynamic_cast<engine::Collider*>(c.get());
            // From here on only scenery counts; colliders of moving things are represented by
            // their marker or body.
            if (!col || moving) continue;
            // The order matters. Solid ramps keep their slope and other solid colliders give their
            // bounds. Triggers, ramps among them, are then split by whether the object carries a
            // `gameover` component.
            if (auto* ramp = dynamic_cast<engine::RampCollider*>(col); ramp && !col->isTrigger)
                out.slopes.push_back(ramp->slope());
            else if (!col->isTrigger)
                out.solids.push_back(col->bounds());
            else if (hasLive<gameover>(*o))
                out.deadly.push_back(col->bounds());
            else
                out.triggers.push_back(col->bounds());
        }
        // Decided after all components have been seen, because a marker may come after the rigid
        // body in the list.
        if (body && !marked)
            out.bodies.push_back({o->transform().position(), footprintRadius(*o), o});
    }
    return out;
}

namespace {

// The first player marker, or null if there is none. The pointer leads into `contents` and lives
// no longer than its list.
const LevelContents::Marker* findPlayer(const LevelContents& contents) {
    for (const auto& m : contents.markers)
        if (m.info.kind == Kind::Player) return &m;
    return nullptr;
}

}  // namespace

// Fits everything listed here into `area`, with world z as the plan's second axis.
LevelProjection::LevelProjection(const LevelContents& contents, const WindowBox& area) {
    // Starts inside out, so the first point sets both corners. If no point arrives, `lo` stays
    // above `hi`, which is how an empty level is recognised below.
    glm::vec2 lo{1e30f}, hi{-1e30f};
    auto include = [&](const glm::vec3& p) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    };
    for (const auto& b : contents.solids) include(b.min), include(b.max);
    for (const auto& s : contents.slopes) include(s.box.min), include(s.box.max);
    for (const auto& b : contents.triggers) include(b.min), include(b.max);
    for (const auto& b : contents.deadly) include(b.min), include(b.max);
    for (const auto& b : contents.bodies) include(b.position);
    for (const auto& m : contents.markers) include(m.position);
    if (lo.x > hi.x) lo = hi = glm::vec2(0.0f);

    // The minimum span stops a tiny or empty level from being blown up without limit or dividing
    // by zero.
    glm::vec2 span = glm::max(hi - lo, glm::vec2(kMinSpan));
    glm::vec2 size = area.max - area.min;
    centreWorld_ = (lo + hi) / 2.0f;
    // The tighter axis decides, and 0.92 leaves a margin. A level 40 by 20 in an area 170 by 170
    // gives min(4.25, 8.5) * 0.92 = 3.91 pixels per unit.
    scale_ = std::min(size.x / span.x, size.y / span.y) * 0.92f;
    // An area without size would give a scale of zero.
    if (scale_ <= 0) scale_ = 1;
    centreWindow_ = (area.min + area.max) / 2.0f;
}

// The fitted centre from the other constructor remains when there is no player; the fitted scale
// is always replaced.
LevelProjection::LevelProjection(const LevelContents& contents, const WindowBox& area, float span)
    : LevelProjection(contents, area) {
    if (const auto* player = findPlayer(contents))
        centreWorld_ = {player->position.x, player->position.z};
    glm::vec2 size = area.max - area.min;
    // `span` units cover the shorter side: 34 units over 170 pixels is 5 pixels per unit. Spans
    // below 1 count as 1.
    scale_ = std::min(size.x, size.y) / std::max(span, 1.0f);
}

// Height is dropped and z is negated, since window y grows downwards while north is up. At 5
// pixels per unit, a point 3 along x and 2 along z from the centre lands 15 pixels right and 10
// up.
glm::vec2 LevelProjection::toWindow(const glm::vec3& p) const {
    return centreWindow_ + glm::vec2(p.x - centreWorld_.x, -(p.z - centreWorld_.y)) * scale_;
}

engine::ScreenRect LevelView::minimapRect() { return {225, 480, 170, 170}; }

void LevelView::paintMinimap(const LevelContents& contents, const ScreenMapping& mapping,
                             ImDrawList& list, const FontSet& fonts) {
    WindowBox area = mapping.box(minimapRect(), kMinimapAnchor);
    LevelProjection view(contents, area, kMinimapSpan);
    list.AddRectFilled(im(area.min), im(area.max), toU32({0.04f, 0.05f, 0.06f, 0.72f}), 6);
    paint(contents, view, area, list);
    // Drawn after the contents, which reach right up to the clip edge and would otherwise cover
    // the frame.
    list.AddRect(im(area.min), im(area.max), toU32({0.85f, 0.88f, 0.9f, 0.8f}), 6, 0, 2);
    // North is up: an N at the top edge says so.
    fonts.drawBlock(list, "N", 14 * mapping.scale(),
                    {{area.min.x, area.min.y + 2}, {area.max.x, area.min.y + 18 * mapping.scale()}},
                    toU32({1, 1, 1, 0.9f}));
}

void LevelView::paint(const LevelContents& contents, const LevelProjection& view,
                      const WindowBox& area, ImDrawList& list) {
    // Keeps shapes inside `area`, narrowed further by any clip already set. It must be matched by
    // the pop at the end, so a return in between would leave later drawing clipped.
    list.PushClipRect(im(area.min), im(area.max), true);
    // The top left corner pairs the lowest x with the highest z because z is flipped on the way to
    // the window.
    auto corners = [&](const engine::Bounds& b) {
        return std::pair{view.toWindow({b.min.x, 0, b.max.z}),
                         view.toWindow({b.max.x, 0, b.min.z})};
    };
    // Lower boxes first, so walls and raised floors lie on the ground.
    std::vector<engine::Bounds> solids = contents.solids;
    // Slopes are drawn as their boxes and sorted together with the solids.
    for (const auto& s : contents.slopes) solids.push_back(s.box);
    // Sorted by the top of each box. The stable sort keeps boxes of equal height in collected
    // order, so overlapping ones have a settled order.
    std::stable_sort(solids.begin(), solids.end(),
                     [](const auto& a, const auto& b) { return a.max.y < b.max.y; });
    for (const auto& b : solids) {
        auto [tl, br] = corners(b);
        // Judged by thickness and not by altitude: a slab 0.2 thick at a height of 5 is still
        // ground, and so is a box exactly 1 tall.
        bool wall = b.max.y - b.min.y > kWallHeight;
        glm::vec4 fill = wall ? LevelPalette::wall : LevelPalette::ground;
        list.AddRectFilled(im(tl), im(br), toU32(fill));
        // Walls get a darker outline and ground a lighter one; channels pushed above 1 are capped
        // in the conversion.
        list.AddRect(im(tl), im(br), toU32(glm::vec4(glm::vec3(fill) * (wall ? 0.7f : 1.3f), 1)));
    }
    // The faint fill lets the ground show through, so the outline carries the shape.
    for (const auto& b : contents.triggers) {
        auto [tl, br] = corners(b);
        list.AddRectFilled(im(tl), im(br),
                           toU32({LevelPalette::trigger.r, LevelPalette::trigger.g,
                                  LevelPalette::trigger.b, 0.12f}));
        list.AddRect(im(tl), im(br), toU32(LevelPalette::trigger), 0, 0, 2);
    }
    // Painted over the ordinary triggers and with a stronger fill, so a deadly zone stands out
    // where they overlap.
    for (const auto& b : contents.deadly) {
        auto [tl, br] = corners(b);
        glm::vec4 fill = LevelPalette::deadly;
        fill.a = 0.45f;
        list.AddRectFilled(im(tl), im(br), toU32(fill));
        list.AddRect(im(tl), im(br), toU32(LevelPalette::deadly), 0, 0, 2);
    }

    // Half a world unit, kept between 5 and 18 pixels: 5 pixels per unit gives 2.5, raised to 5,
    // and 40 gives 20, cut to 18.
    const float r = std::clamp(0.5f * view.pixelsPerUnit(), 5.0f, 18.0f);
    // Bodies keep their own size down to 3 pixels and lie beneath the markers.
    for (const auto& b : contents.bodies)
        list.AddCircleFilled(im(view.toWindow(b.position)),
                             std::clamp(b.radius * view.pixelsPerUnit(), 3.0f, 18.0f),
                             toU32(LevelPalette::body));

    // Small things first and the player last, so it is never hidden.
    constexpr Kind kOrder[] = {Kind::Other, Kind::Pickup, Kind::Grenade,
                               Kind::Bomb,  Kind::Enemy,  Kind::Player};
    // One pass over the markers for each kind gives the stacking order. A new kind needs a place
    // in `kOrder` as well as a case below, or it is not drawn.
    for (Kind kind : kOrder) {
        for (const auto& m : contents.markers) {
            if (m.info.kind != kind) continue;
            glm::vec2 p = view.toWindow(m.position);
            switch (kind) {
                case Kind::Player: {
                    list.AddCircleFilled(im(p), r, toU32(LevelPalette::player));
                    glm::vec2 facing{m.forward.x, -m.forward.z};
                    // A player facing straight up or down has no direction on the plan, so the
                    // pointer is left out.
                    if (glm::length(facing) > 1e-4f) {
                        facing = glm::normalize(facing);
                        glm::vec2 side{-facing.y, facing.x};
                        // The tip reaches 2.2 radii from the centre, beyond the dot: with `r` at 5
                        // it is 11 pixels out, on a base 6 wide.
                        list.AddTriangleFilled(im(p + facing * r * 2.2f), im(p + side * r * 0.6f),
                                               im(p - side * r * 0.6f), toU32(glm::vec4(1)));
                    }
                    break;
                }
                case Kind::Enemy:
                    // A fallen enemy is a dim cross, a live one a red dot.
                    if (m.info.health == 0) {
                        // Darkens the colour to 60 percent and makes it slightly see-through.
                        glm::vec4 dead = LevelPalette::enemy * glm::vec4(0.6f, 0.6f, 0.6f, 0.8f);
                        list.AddLine(im(p - glm::vec2(r * 0.7f)), im(p + glm::vec2(r * 0.7f)),
                                     toU32(dead), 2);
                        list.AddLine(im(p + glm::vec2(-r, r) * 0.7f),
                                     im(p + glm::vec2(r, -r) * 0.7f), toU32(dead), 2);
                    } else {
                        list.AddCircleFilled(im(p), r, toU32(LevelPalette::enemy));
                    }
                    break;
                case Kind::Grenade:
                    list.AddCircleFilled(im(p), r * 0.55f, toU32(LevelPalette::grenade));
                    // The white ring sets the small dot apart from whatever lies under it.
                    list.AddCircle(im(p), r * 0.55f, toU32(glm::vec4(1)), 0, 1.5f);
                    break;
                case Kind::Bomb:
                    list.AddCircleFilled(im(p), r * 0.9f, toU32(LevelPalette::bomb));
                    list.AddCircle(im(p), r * 0.9f, toU32(LevelPalette::bombRing), 0, 3);
                    break;
                case Kind::Pickup:
                    // The corners run from the top round to the left, making a diamond that
                    // differs from the round markers by shape too.
                    list.AddQuadFilled(ImVec2(p.x, p.y - r * 0.7f), ImVec2(p.x + r * 0.7f, p.y),
                                       ImVec2(p.x, p.y + r * 0.7f), ImVec2(p.x - r * 0.7f, p.y),
                                       toU32(LevelPalette::pickup));
                    break;
                case Kind::Other:
                    list.AddCircleFilled(im(p), r * 0.6f, toU32(LevelPalette::other));
                    break;
            }
        }
    }
    list.PopClipRect();
}

}  // namespace frontend
