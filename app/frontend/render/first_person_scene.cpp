/*
 * Builds a plain snapshot of the world for one frame and answers two questions about it, the
 * distance to a deadly zone and whether a wall is in the way. `collect` finds the camera first,
 * because the fog range and the player's own root object both come from it. It then adds the
 * level's static shapes, the marked figures, the unmarked soldiers and the remaining bodies, and
 * reads the player and mission state last. A running list of bodies already turned into figures
 * keeps an object from being added twice. The snapshot keeps raw pointers to world objects, so it
 * must not outlive them.
 */
#include "frontend/render/first_person_scene.h"

#include <algorithm>
#include <cmath>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/statistics.h"
#include "gameplay/animation_player.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "levels/enemy_left.h"
#include "levels/level_catalog.h"
#include "levels/level_manager.h"
#include "levels/mission_ai.h"
#include "levels/mission_setup.h"
#include "platform/engine/game_object.h"
#include "platform/ui/rendering.h"
#include "platform/ui/widgets.h"

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// Fog starts this far into the camera's range and is complete at its far clip.
constexpr float kFogStartShare = 0.12f;

// An object counts as its own ancestor, so a marker placed directly on the player's root is
// matched too. A null `o` gives false.
bool isAncestorOrSelf(const engine::GameObject* ancestor, const engine::GameObject* o) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The object the marker stands for: the marker's own object when it moves itself, else the
// nearest parent that does (an enemy's map marker is a child of the enemy).
const engine::GameObject* bodyOf(const engine::GameObject* o) {
    // The walk starts at the object itself, so its own collider wins over a parent's. If nothing
    // up the chain has one, the marker's object is returned, which keeps the result non-null for a
    // non-null input.
    for (const engine::GameObject* p = o; p; p = p->parent())
        if (p->getComponent<engine::CharacterController>() || p->getComponent<engine::Collider>())
            return p;
    return o;
}

// Takes the controller's bounds before the collider's when the body has both. With neither, it
// makes a cube centred on the marker's position: 0.3 on a side for a grenade, 0.8 for the other
// kinds.
engine::Bounds figureBounds(const LevelContents::Marker& m) {
    const engine::GameObject* body = bodyOf(m.object);
    if (auto* cc = body->getComponent<engine::CharacterController>()) return cc->bounds();
    if (auto* col = body->getComponent<engine::Collider>()) return col->bounds();
    float half = m.info.kind == Kind::Grenade ? 0.15f : 0.4f;
    return {m.position - glm::vec3(half), m.position + glm::vec3(half)};
}

// Clamping the point into the box's x and z range gives the nearest point of its footprint; height
// is ignored. For a box with x from 2 to 4 and z from 0 to 1, a point at x 0, z 0.5 clamps to (2,
// 0.5), a distance of 2. A point above or below the footprint gives 0.
float horizontalDistance(const engine::Bounds& b, glm::vec3 p) {
    glm::vec2 q{p.x, p.z};
    glm::vec2 nearest = glm::clamp(q, glm::vec2(b.min.x, b.min.z), glm::vec2(b.max.x, b.max.z));
    return glm::length(q - nearest);
}

// The enemy soldier a marker stands for, read for its kit, life and animation.
void readSoldier(FirstPersonScene::Figure& f) {
    // Needs `f.body` to be set already. Without an `Enemy` component the figure keeps its
    // defaults, such as kit 0 and not dead.
    const auto* enemy = f.body ? f.body->getComponent<kits::Enemy>() : nullptr;
    if (!enemy) return;
    f.kit = static_cast<int>(enemy->kit());
    f.dead = enemy->dead();
    f.corpseTime = enemy->corpseTime;
    f.range = enemy->range;
    f.shotsFired = enemy->shotsFired();
    f.shotEnd = enemy->lastShot().to;
    f.shotHit = enemy->lastShot().hit;
    // The clip name is copied only while the animation plays, so an empty `clip` also covers a
    // soldier whose animation has stopped.
    if (const auto* anim = f.body->getComponent<AnimationPlayer>(); anim && anim->isPlaying())
        f.clip = anim->clip.name;
}

// Text on an object that is inactive, itself or through a parent, reads as empty. This is how a
// countdown that is not on screen becomes an empty string in the mission status.
std::string shownText(const engine::Handle<engine::Text>& text) {
    if (!text || !text->gameObject().activeInHierarchy()) return "";
    return text->text;
}

// `root` must be the topmost object of the player, since the components are looked up on it
// directly. Without a `PlayerHealth` there, `out.player` stays empty, so a free camera yields no
// player status.
void readPlayer(const engine::GameObject& root, FirstPersonScene& out) {
    const auto* health = root.getComponent<kits::PlayerHealth>();
    if (!health) return;
    FirstPersonScene::PlayerStatus p;
    p.hitPoints = health->hitPoints;
    p.maxHitPoints = health->maxHitPoints;
    // The count is a callable that may be unset; it is tested before the call, and an unset one
    // leaves the -1 that means no packs are kept.
    if (health->healthPackCount) p.healthPacks = health->healthPackCount();
    if (const auto* weapons = root.getComponent<kits::PlayerWeapons>()) {
        // A gun that is selected but not owned counts as no gun: the name stays empty and `rounds`
        // stays at -1.
        if (const kits::Gun* gun = weapons->currentGun(); gun && gun->haveWeapon) {
            p.gun = gun->displayName;
            p.shotsFired = gun->shotsFired;
            p.rounds = gun->rounds;
            p.spareRounds = gun->reserve;
            p.reloading = gun->reloading();
        }
        p.zoomed = weapons->zoomed();
        p.scoped = weapons->scoped();
        if (weapons->grenade) p.grenades = weapons->grenade->ammo;
    }
    // Coins come from the save store and not from a component of the player, so they are looked up
    // again on each call.
    p.coins = SaveStore::getInt(save_keys::kScore);
    out.player = p;
}

// Gathers everything in one pass over the active objects, testing each for several components,
// since one object may carry more than one. Where two objects carry the same component, the later
// one in the world's order overwrites the earlier one's values.
void readMission(const engine::World& world, FirstPersonScene& out) {
    for (const engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        if (const auto* setup = o->getComponent<MissionSetup>()) {
            // The title and goal lines hide after a while; the mission stays.
            if (setup->titleText) out.mission.title = setup->titleText->text;
            if (setup->goalText) out.mission.objective = setup->goalText->text;
            out.mission.countdown = shownText(setup->txtTimer);
        }
        // An image counts as a cover when it is at least 0.9 opaque and no smaller than the screen
        // in both directions. The flag is only ever raised here, so one such image is enough
        // whatever the order of objects.
        if (const auto* image = o->getComponent<engine::Image>();
            image && image->enabled() && image->color.a >= 0.9f &&
            image->size.x >= engine::kScreenWidth && image->size.y >= engine::kScreenHeight)
            out.covered = true;
        if (const auto* manager = o->getComponent<LevelManager>()) {
            // Level numbers start at 1 and the list at 0, so level 3 reads `plans[2]`. A number
            // outside the list passes an empty weather name, and the index is never formed.
            const auto& plans = shippedLevels()->levels;
            const int level = manager->curLevel;
            const bool known = level >= 1 && level <= int(plans.size());
            out.look = LevelLook::of(level, known ? plans[std::size_t(level - 1)].weather : "");
        }
        if (const auto* stats = o->getComponent<Statistics>())
            out.tally = FirstPersonScene::Tally{stats->KillEnemyCount, stats->LevelScore,
                                                stats->BulletCount, stats->GrenadeCount};
        // A total of zero is taken as a level that does not count its enemies, leaving
        // `enemiesLeft` at -1 instead of showing 0 left.
        if (const auto* left = o->getComponent<EnemyLeft>(); left && left->enterTotalEnimes > 0) {
            out.mission.enemiesLeft = left->myenemiesleft;
            out.mission.enemiesTotal = left->enterTotalEnimes;
        }
        // The car the mission sends and the place the bomb goes are trigger volumes.
        if (o->name == "carSpecialCollider" || o->name == "_bombPlacingPosition")
            if (const auto* volume = o->getComponent<engine::Collider>())
                out.props.push_back({o->name == "carSpecialCollider"
                                         ? FirstPersonScene::Prop::Kind::Car
                                         : FirstPersonScene::Prop::Kind::BombPlace,
                                     volume->bounds()});
    }
}

}  // namespace

// Builds the inverse of the camera's pose directly: the axes go in as rows and the position is
// projected onto each and negated. That is an inverse only while `right`, `up` and `forward` are
// unit length and perpendicular. With the default axes and the camera at z 5, a point at z 8 gets
// view z -8 + 5 = -3, three units ahead.
glm::mat4 ViewCamera::view() const {
    // Rows: right, up and backward, so the camera looks down -z whatever the world's
    // handedness.
    glm::vec3 back = -forward;
    glm::mat4 m(1.0f);
    // glm indexes the column first, so `m[1][0]` is row 0, column 1, and each of these lines fills
    // one row.
    m[0][0] = right.x, m[1][0] = right.y, m[2][0] = right.z;
    m[0][1] = up.x, m[1][1] = up.y, m[2][1] = up.z;
    m[0][2] = back.x, m[1][2] = back.y, m[2][2] = back.z;
    m[3][0] = -glm::dot(right, position);
    m[3][1] = -glm::dot(up, position);
    m[3][2] = -glm::dot(back, position);
    return m;
}

glm::mat4 ViewCamera::projection(float aspect) const {
    // The clamp keeps the tangent of the half angle positive and finite; at 0 or 180 degrees the
    // projection would break down.
    float fov = glm::radians(std::clamp(verticalFov, 1.0f, 170.0f));
    // Keeps the far plane beyond the near one, as the depth terms divide by their difference. With
    // the near clip at 0.05, a far clip of 0 becomes 0.1.
    float farPlane = std::max(farClip, nearClip * 2);
    return glm::perspective(fov, aspect, nearClip, farPlane);
}

namespace {

// Two rails and a rung every 30 cm, standing a hand's breadth off the wall and reaching a metre
// over the edge it leads up to.
void addLadder(const LevelContents::Ladder& l, std::vector<FirstPersonScene::Box>& boxes) {
    // `out` turned a quarter turn about the vertical, giving the direction across the ladder. For
    // `out` (1, 0, 0) it is (0, 0, -1).
    const glm::vec3 side{l.out.z, 0, -l.out.x};
    // `extent` holds half sizes across the ladder, upward and away from the wall. The absolute
    // values keep them positive whichever way the ladder faces. With `out` along x, a rung of
    // (0.25, 0.025, 0.025) becomes the world half size (0.025, 0.025, 0.25).
    auto piece = [&](const glm::vec3& centre, const glm::vec3& extent) {
        glm::vec3 half =
            glm::abs(side) * extent.x + glm::vec3(0, extent.y, 0) + glm::abs(l.out) * extent.z;
        boxes.push_back({{centre - half, centre + half}, Surface::Metal});
    };
    const float bottom = l.base.y, top = l.top + 1.0f, middle = (bottom + top) / 2;
    const glm::vec3 at = l.base + l.out * 0.08f;
    for (float s : {-0.25f, 0.25f})
        piece(at + side * s + glm::vec3(0, middle - l.base.y, 0),
              {0.035f, (top - bottom) / 2, 0.035f});
    // Stopping 0.05 short of the top keeps a rung from sitting on the very ends of the rails. A
    // ladder from 0 to 3 has rails up to 4 and 13 rungs, at 0.3 to 3.9.
    for (float y = bottom + 0.3f; y < top - 0.05f; y += 0.3f)
        piece({at.x, y, at.z}, {0.25f, 0.025f, 0.025f});
}

}  // namespace

Surface surfaceOf(const engine::Bounds& box) {
    glm::vec3 size = box.max - box.min;
    if (size.y <= 1.0f) return Surface::Floor;
    if (size.y <= 2.0f) return Surface::Crate;
    if (std::min(size.x, size.z) >= 1.5f) return Surface::Metal;
    return Surface::Wall;
}

// Empty both without a camera and without zones, so a caller must not read empty as a distance of
// 0. Standing within a zone's footprint gives 0 at any height.
std::optional<float> FirstPersonScene::nearestDeadlyZone() const {
    if (!camera) return std::nullopt;
    std::optional<float> nearest;
    for (const auto& z : deadlyZones) {
        float d = horizontalDistance(z, camera->position);
        if (!nearest || d < *nearest) nearest = d;
    }
    return nearest;
}

// Clips the segment against each box and stops at the first one it meets. Only `boxes` are tested,
// which includes stairs and ladder pieces; a ramp never blocks.
bool FirstPersonScene::wallBetween(const glm::vec3& from, const glm::vec3& to) const {
    const glm::vec3 d = to - from;
    for (const Box& box : boxes) {
        const engine::Bounds& b = box.bounds;
        if (glm::all(glm::greaterThanEqual(from, b.min)) &&
            glm::all(glm::lessThanEqual(from, b.max)))
            continue;
        // The part of the segment inside the box's slabs, axis by axis.
        float enter = 0, leave = 1;
        for (int a = 0; a < 3 && enter <= leave; ++a) {
            // The segment hardly moves along this axis, so dividing by `d[a]` would be
            // meaningless. It is either within the slab all along, which limits nothing, or
            // outside it, and then `leave` of -1 rules the box out.
            if (std::abs(d[a]) < 1e-6f) {
                if (from[a] < b.min[a] || from[a] > b.max[a]) leave = -1;
                continue;
            }
            // Fractions of the way from `from` to `to` at which the two faces are crossed. Going
            // from x 0 to x 10 past a box from 4 to 6 gives 0.4 and 0.6; travelling the other way
            // they come out reversed, hence the swap.
            float t0 = (b.min[a] - from[a]) / d[a], t1 = (b.max[a] - from[a]) / d[a];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // Starting from 0 and 1 limits the test to the segment itself: a box from 12 to 14 on that
        // same line has `enter` 1.2 above `leave` 1 and does not count. Merely touching a box
        // does.
        if (enter <= leave) return true;
    }
    return false;
}

FirstPersonScene FirstPersonScene::collect(const engine::World& world,
                                           const engine::PlatformState& platform,
                                           const LevelContents& contents) {
    FirstPersonScene out;
    const engine::GameObject* eye = nullptr;
    // The first active object with an enabled camera is taken and the rest ignored. `nearClip` is
    // not read from the camera, so it keeps its default.
    for (const engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        const auto* cam = o->getComponent<engine::Camera>();
        if (!cam || !cam->enabled() || cam->destroyed()) continue;
        const engine::Transform& t = o->transform();
        ViewCamera c;
        c.position = t.position();
        c.forward = t.forward();
        c.right = t.right();
        c.up = t.up();
        c.verticalFov = cam->fieldOfView;
        c.farClip = cam->farClipPlane;
        out.camera = c;
        out.eye = o;
        eye = o;
        break;
    }
    out.fog.on = platform.fog;
    out.fog.color = platform.fogColor;
    // A far clip of 100 puts the fog between 12 and 100. Without a camera the default range stays.
    if (out.camera) {
        out.fog.end = out.camera->farClip;
        out.fog.start = out.camera->farClip * kFogStartShare;
    }

    for (const auto& b : contents.solids) out.boxes.push_back({b, surfaceOf(b)});
    // Stairs are their steps; a ramp is drawn as the wedge it is. Either looks like a box of
    // its size would.
    for (const auto& s : contents.slopes) {
        // The surface is chosen from the whole staircase's box and shared by its steps. Judged one
        // by one, low steps would all come out as floor.
        if (s.steps > 0)
            for (const auto& step : s.stepBoxes()) out.boxes.push_back({step, surfaceOf(s.box)});
        else
            out.ramps.push_back({s, surfaceOf(s.box)});
    }
    for (const auto& l : contents.ladders) addLadder(l, out.boxes);
    out.deadlyZones = contents.deadly;
    // The player's own body is around the camera: it is not drawn.
    const engine::GameObject* self = eye;
    while (self && self->parent()) self = self->parent();
    // Bodies that already have a figure. The two later loops search this list, so the marker loop
    // must fill it first.
    std::vector<const engine::GameObject*> figureBodies;
    for (const auto& m : contents.markers) {
        if (self && isAncestorOrSelf(self, m.object)) continue;
        FirstPersonScene::Figure f;
        f.position = m.position;
        f.forward = m.forward;
        f.info = m.info;
        f.bounds = figureBounds(m);
        f.body = bodyOf(m.object);
        // Must follow the setting of `f.body`, which `readSoldier` reads from.
        if (m.info.kind == Kind::Enemy) readSoldier(f);
        out.figures.push_back(f);
        figureBodies.push_back(f.body);
    }
    // A fallen soldier whose map marker was taken off still lies where it fell.
    for (const engine::GameObject* o : world.objects()) {
        const auto* enemy = o->getComponent<kits::Enemy>();
        // Death is not tested, so a living soldier without a marker gets a figure too.
        if (!enemy || !o->activeInHierarchy() || (self && isAncestorOrSelf(self, o))) continue;
        if (std::find(figureBodies.begin(), figureBodies.end(), o) != figureBodies.end()) continue;
        FirstPersonScene::Figure f;
        f.position = o->transform().position();
        f.forward = o->transform().forward();
        f.info = {Kind::Enemy, enemy->dead() ? 0.0f : -1.0f, enemy->shownName()};
        // Without a controller the figure gets a box 0.8 wide and 2 tall, centred on the object's
        // position.
        if (const auto* cc = o->getComponent<engine::CharacterController>())
            f.bounds = cc->bounds();
        else
            f.bounds = {f.position - glm::vec3(0.4f, 1, 0.4f),
                        f.position + glm::vec3(0.4f, 1, 0.4f)};
        f.body = o;
        readSoldier(f);
        out.figures.push_back(f);
        figureBodies.push_back(o);
    }
    // A body whose marker sits on a child is drawn as that figure already.
    for (const auto& b : contents.bodies) {
        if (self && isAncestorOrSelf(self, b.object)) continue;
        if (std::find(figureBodies.begin(), figureBodies.end(), b.object) != figureBodies.end())
            continue;
        out.bodies.push_back(b);
    }
    // Without a camera `self` is null, so no player status is read and nothing was left out above
    // as the player's own.
    if (self) readPlayer(*self, out);
    readMission(world, out);
    return out;
}

}  // namespace frontend
