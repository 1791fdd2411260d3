#include "level_trial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "core/keep_across_scenes.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "kits/enemy.h"
#include "kits/grenade.h"
#include "kits/player_health.h"
#include "levels/game_manager.h"
#include "levels/gameover.h"
#include "levels/level_catalog.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/input.h"
#include "platform/ui/pointer_routing.h"
#include "platform/ui/widgets.h"
#include "scenes/game_play_scene.h"

namespace level_trial {
namespace {

using engine::GameObject;
using engine::World;

constexpr float kFrame = 1.0f / 60;
// What a swipe of one reference pixel turns the look axis by, as the window's input does.
constexpr float kLookPerPixel = 0.1f;
// Degrees the player turns for one unit of the look axis held one second.
constexpr float kLookSpeed = 120;
constexpr glm::vec3 kEye{0, 0.6f, 0};

// Brings an angle into -180 to 180 so that a turn goes the short way: facing 170 and wanting -170
// gives -340, which becomes 20.
float wrapDegrees(float a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

// 0 looks along +z and 90 along +x. The bot's bearings use the same atan2(x, z) order, so they can
// be subtracted from this one.
float yawOf(const GameObject& o) {
    glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// `o` itself counts as within; a null `o` gives false.
bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// The screen of a phone: presses, drags and swipes at points of the 1280x720 reference screen,
// reaching whatever the screen shows there, as the window's input hands them to the game.
class TouchScreen {
  public:
    explicit TouchScreen(World& w) : world_(w) {}

    // Taps the centre of a shown control; false when it is hidden or something covers it.
    bool tap(const char* path) {
        GameObject* o = world_.find(path);
        if (!o) return false;
        glm::vec2 at = centre(*o);
        // The hit must be the control itself: anything else reported at that point, even a child
        // of the control, makes the tap fail with nothing queued.
        if (world_.hitTest(at) != o) return false;
        world_.input().setPointer(at);
        world_.queuePointer({engine::QueuedPointerEvent::Kind::Click, o->handle(), at});
        return true;
    }

    // Holds the thumb on the movement pad, pushed by `offset` (each axis -1 to 1) from its
    // centre; a zero offset lifts it.
    void stick(glm::vec2 offset) {
        GameObject* pad = world_.find("pnGamePlay/Movement");
        // A pad that is gone counts as a lift, so a drag begun on it still gets its EndDrag,
        // through the stored handle.
        bool lift = glm::length(offset) < 1e-3f || !pad;
        if (lift) {
            if (dragging_ && stick_)
                world_.queuePointer({engine::QueuedPointerEvent::Kind::EndDrag, stick_, lastDrag_});
            dragging_ = false;
            return;
        }
        auto* widget = pad->getComponent<engine::Widget>();
        engine::ScreenRect r = widget->rect();
        glm::vec2 c = centre(*pad);
        if (!dragging_) {
            // A drag starts only when a press at the centre would reach the pad; otherwise nothing
            // is sent and the next call tries again.
            if (world_.hitTest(c) != pad) return;
            stick_ = pad->handle();
            world_.queuePointer({engine::QueuedPointerEvent::Kind::BeginDrag, stick_, c});
            dragging_ = true;
        }
        // Each axis is clamped on its own and scaled by half the pad's size: on a pad 200 wide, an
        // x offset of 0.5 lands 50 right of the centre.
        glm::vec2 to = c + glm::clamp(offset, -1.0f, 1.0f) * glm::vec2(r.w / 2, r.h / 2);
        if (to != lastDrag_) {
            world_.queuePointer({engine::QueuedPointerEvent::Kind::Drag, stick_, to});
            lastDrag_ = to;
        }
    }

    // A swipe of `pixels` across this frame over open ground (nothing that takes a press), which
    // the game reads as looking round.
    void swipe(float pixels) { swipe_ += pixels; }

    // Before each frame: the look axis of this frame's swipes.
    void beforeFrame() {
        float axis = 0;
        if (swipe_ != 0 && world_.hitTest(kOpenGround) == nullptr) axis = swipe_ * kLookPerPixel;
        // Written only on a change, so the first frame without a swipe sends the 0 that ends the
        // turn. A swipe made while something covers the open ground is dropped, not kept for a
        // later frame.
        if (axis != sentLook_) world_.input().setAxis("Mouse X", axis);
        sentLook_ = axis;
        swipe_ = 0;
    }

  private:
    static glm::vec2 centre(const GameObject& o) {
        auto* w = o.getComponent<engine::Widget>();
        engine::ScreenRect r = w ? w->rect() : engine::ScreenRect{};
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    // The middle of the upper screen: the view, with no control on it.
    static constexpr glm::vec2 kOpenGround{640, 470};

    World& world_;
    engine::Handle<GameObject> stick_;
    bool dragging_ = false;
    glm::vec2 lastDrag_{-1.0f};
    float swipe_ = 0;
    float sentLook_ = 0;
};

// The level's floor as cells of half a unit: where the player fits, and the walking distance of
// every cell to a goal.
class FloorGrid {
  public:
    static constexpr float kCell = 0.5f;

    // The arena is centred on the world's origin, with arena.y as its depth along z. A width of 30
    // gives 60 cells, the first starting at x = -15. The grid is a snapshot: colliders that move
    // or vanish later do not change it.
    FloorGrid(World& w, const GameObject& level, const glm::vec2& arena) {
        nx_ = static_cast<int>(std::ceil(arena.x / kCell));
        nz_ = static_cast<int>(std::ceil(arena.y / kCell));
        x0_ = -arena.x / 2;
        z0_ = -arena.y / 2;
        free_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_), 1);
        for (engine::Collider* c : w.colliders()) {
            GameObject& o = c->gameObject();
            if (!within(&o, &level) || o.tag == "Soldier" ||
                dynamic_cast<engine::CharacterController*>(c))
                continue;
            engine::Bounds b = c->bounds();
            if (b.max.y <= 0.05f) continue;  // the floor
            // Obstacles are grown so that a path along cell centres keeps its distance from them.
            // Objects with `gameover` get the wider margin even when they are triggers; other
            // triggers do not block.
            float pad = 0;
            if (o.getComponent<gameover>())
                pad = 1.3f;
            else if (!c->isTrigger)
                pad = 0.7f;
            else
                continue;
            block(b, pad);
        }
    }

    bool inside(int i, int k) const { return i >= 0 && k >= 0 && i < nx_ && k < nz_; }
    bool freeAt(int i, int k) const { return inside(i, k) && free_[index(i, k)]; }
    glm::ivec2 cellOf(const glm::vec3& p) const {
        return {static_cast<int>(std::floor((p.x - x0_) / kCell)),
                static_cast<int>(std::floor((p.z - z0_) / kCell))};
    }
    glm::vec3 centreOf(glm::ivec2 c) const {
        return {x0_ + (static_cast<float>(c.x) + 0.5f) * kCell, 1,
                z0_ + (static_cast<float>(c.y) + 0.5f) * kCell};
    }
    // The free cell nearest to `c` (itself when free).
    glm::ivec2 nearestFree(glm::ivec2 c) const {
        // Searches square rings outward, up to 11 cells (5.5 units), and takes the first free cell
        // in scan order, which within a ring need not be the closest. When none is found the
        // result is `c`, still blocked, so a caller that needs a free cell must check.
        for (int r = 0; r < 12; ++r)
            for (int dk = -r; dk <= r; ++dk)
                for (int di = -r; di <= r; ++di)
                    if ((std::abs(di) == r || std::abs(dk) == r) && freeAt(c.x + di, c.y + dk))
                        return {c.x + di, c.y + dk};
        return c;
    }

    // Walking distances of every cell to `goal`.
    std::vector<float> distancesTo(const glm::vec3& goal) const {
        // Dijkstra's search outward from the goal, counted in cells, not world units. Cells that
        // cannot be reached keep kFar, and so does the whole map when no free cell lies near the
        // goal.
        std::vector<float> d(free_.size(), kFar);
        glm::ivec2 g = nearestFree(cellOf(goal));
        if (!freeAt(g.x, g.y)) return d;
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        d[index(g.x, g.y)] = 0;
        open.push({0, g.y * nx_ + g.x});
        while (!open.empty()) {
            auto [cost, at] = open.top();
            open.pop();
            // A cell is pushed again whenever its distance drops; entries left over from a dearer
            // route are skipped here.
            if (cost > d[static_cast<std::size_t>(at)]) continue;
            int i = at % nx_, k = at / nx_;
            for (int dk = -1; dk <= 1; ++dk)
                for (int di = -1; di <= 1; ++di) {
                    if ((di == 0 && dk == 0) || !freeAt(i + di, k + dk)) continue;
                    // No cutting a corner between two blocked cells.
                    if (di != 0 && dk != 0 && (!freeAt(i + di, k) || !freeAt(i, k + dk))) continue;
                    // A diagonal gets this far only when both cells beside it are free. Three
                    // straight steps and one diagonal cost 4.4142.
                    float step = (di != 0 && dk != 0) ? 1.4142f : 1.0f;
                    std::size_t n = index(i + di, k + dk);
                    if (cost + step < d[n]) {
                        d[n] = cost + step;
                        open.push({d[n], static_cast<int>(n)});
                    }
                }
        }
        return d;
    }

    float at(const std::vector<float>& d, glm::ivec2 c) const {
        return inside(c.x, c.y) ? d[index(c.x, c.y)] : kFar;
    }

    // Where to head from `from` on the way down `d`: the furthest cell of the descent, a few
    // steps on, that a straight line of free cells reaches.
    glm::vec3 nextWaypoint(const std::vector<float>& d, const glm::vec3& from) const {
        glm::ivec2 c = nearestFree(cellOf(from));
        glm::ivec2 best = c;
        // Goes down the distances for at most 14 cells. A blocked line does not end the loop,
        // since a later cell may be in a clear line again. On a map full of kFar no neighbour is
        // lower, and the result is the centre of the starting cell.
        for (int step = 0; step < 14; ++step) {
            glm::ivec2 next = c;
            float low = at(d, c);
            for (int dk = -1; dk <= 1; ++dk)
                for (int di = -1; di <= 1; ++di) {
                    glm::ivec2 n{c.x + di, c.y + dk};
                    if (freeAt(n.x, n.y) && at(d, n) < low) low = at(d, n), next = n;
                }
            if (next == c) break;
            c = next;
            // The first step always; further ones while a straight walk reaches them.
            if (step == 0 || clearLine(from, centreOf(c))) best = c;
        }
        return centreOf(best);
    }

    bool clearLine(const glm::vec3& a, const glm::vec3& b) const {
        float len = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
        int steps = std::max(1, static_cast<int>(len / (kCell * 0.5f)));
        for (int s = 0; s <= steps; ++s) {
            glm::vec3 p = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
            glm::ivec2 c = cellOf(p);
            if (!freeAt(c.x, c.y)) return false;
        }
        return true;
    }

    static constexpr float kFar = std::numeric_limits<float>::max();

  private:
    std::size_t index(int i, int k) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(nx_) +
               static_cast<std::size_t>(i);
    }
    // Blocks the cells under the padded box, clipped to the grid because a box may reach past the
    // arena. In an arena 30 wide, a box from x = 0 to 1 with a pad of 0.7 spans -0.7 to 1.7 and
    // blocks columns 28 to 33.
    void block(const engine::Bounds& b, float pad) {
        glm::ivec2 lo = cellOf(b.min - glm::vec3(pad)), hi = cellOf(b.max + glm::vec3(pad));
        for (int k = std::max(lo.y, 0); k <= std::min(hi.y, nz_ - 1); ++k)
            for (int i = std::max(lo.x, 0); i <= std::min(hi.x, nx_ - 1); ++i)
                free_[index(i, k)] = 0;
    }

    int nx_ = 0, nz_ = 0;
    float x0_ = 0, z0_ = 0;
    std::vector<unsigned char> free_;
};

// A headless gameplay scene on one level.
struct Session {
    World world{engine::Services::forTests(1.7e9)};
    engine::LogCapture log;
    int level;
    GameObject* player = nullptr;
    GameObject* levelRoot = nullptr;

    explicit Session(int n, std::uint32_t seed) : level(n) {
        engine::Log::setEcho(false);
        // The save store and the flag below are static and would otherwise carry over from an
        // earlier session in the same process.
        SaveStore::resetInMemory();
        KeepAcrossScenes::created = false;
        // Scenes are registered once per process. The two empty ones are added only when nothing
        // holds their names yet, so a registered scene is not replaced.
        static bool registered = [] {
            registerGamePlayScene();
            if (!engine::SceneRegistry::find("MainMenu"))
                engine::SceneRegistry::add("MainMenu", [](World&) {});
            if (!engine::SceneRegistry::find("LoadingScene"))
                engine::SceneRegistry::add("LoadingScene", [](World&) {});
            return true;
        }();
        (void)registered;
        // Seed and level are set before loadScene, so that whatever the scene draws or reads while
        // it loads belongs to this trial.
        engine::Random::seed(seed);
        SaveStore::setInt(save_keys::kLevel, n);
        world.loadScene("GamePlay");
        for (int i = 0; i < 3; ++i) world.frame(kFrame);
        player = world.findWithTag("Player");
        levelRoot = world.find("Levels" + std::to_string(n));
    }

    GameManager& gm() const { return *GameManager::instance; }
    bool over() const { return gm().isCompleted || gm().isOver; }
    float hitPoints() const {
        auto* h = player ? player->getComponent<kits::PlayerHealth>() : nullptr;
        return h ? h->hitPoints : 0;
    }
    // Running out of time leaves both `won` and `lost` false, and so does having both flags up.
    // Damage is the net drop in hit points, at least 0: from 100 to 40 is 60, and healing on the
    // way lowers it.
    Outcome outcome(double seconds, float startHp) const {
        Outcome o;
        o.won = gm().isCompleted && !gm().isOver;
        o.lost = gm().isOver && !gm().isCompleted;
        o.seconds = seconds;
        o.damageTaken = std::max(0.0f, startHp - hitPoints());
        return o;
    }
};

// The player who plays the level through the touch screen only. It reads the level as a player
// reads the screen (where the soldiers, the car and the bomb place are) and acts only through
// taps on the shown controls, the movement pad and swipes.
class TouchBot {
  public:
    TouchBot(Session& s, std::uint32_t seed, Player style)
        : style_(style),
          s_(s),
          screen_(s.world),
          plan_(shippedLevels()->levels.at(static_cast<std::size_t>(s.level - 1))),
          grid_(s.world, *s.levelRoot, plan_.arena),
          random_(seed) {
        std::uniform_real_distribution<float> u(0, 1);
        reaction_ = 0.15f + 0.3f * u(random_);
        maxSwipe_ = 50 + 50 * u(random_);
        aimError_ = 0.4f + 1.2f * u(random_);
        engageRange_ = 22 + 10 * u(random_);
    }

    void step(double now) {
        GameObject& me = *s_.player;
        glm::vec3 pos = me.transform().position();
        glm::vec3 eye = pos + kEye;
        const bool canWalk = s_.world.find("pnGamePlay/Movement") != nullptr;
        if (style_ == Player::Walk) {
            screen_.stick(canWalk ? glm::vec2(0, 1) : glm::vec2(0.0f));
            screen_.beforeFrame();
            return;
        }
        kits::Enemy* foe = style_ == Player::Hide ? nullptr : visibleEnemy(eye);
        if (foe != seen_) seen_ = foe, seenSince_ = now;
        const bool canShoot = s_.world.find("pnGamePlay/Fire") != nullptr;
        if (style_ == Player::Competent) watchHealth(now, pos);

        std::optional<glm::vec3> goal = goalFor(now, pos);
        glm::vec3 heading{0.0f};
        if (goal && canWalk) {
            if (!goalCell_ || glm::distance(*goal, *goalCell_) > 1.5f || now > replanAt_) {
                distances_ = grid_.distancesTo(*goal);
                goalCell_ = *goal;
                replanAt_ = now + 0.5;
            }
            glm::vec3 to = grid_.nextWaypoint(distances_, pos) - pos;
            to.y = 0;
            if (glm::length(to) > 0.2f) heading = glm::normalize(to);
            if (glm::distance(glm::vec2(pos.x, pos.z), glm::vec2(goal->x, goal->z)) < 0.4f)
                heading = glm::vec3(0.0f);
        }
        // Out of a corner it has walked into.
        if (glm::length(heading) > 0 && now > stuckCheck_) {
            if (glm::distance(pos, lastPos_) < 0.3f) unstickUntil_ = now + 0.6;
            lastPos_ = pos;
            stuckCheck_ = now + 1.0;
        }

        float yaw = yawOf(me);
        float want = yaw;
        bool aiming = foe && canShoot && now - seenSince_ >= reaction_;
        if (aiming) {
            glm::vec3 to = foe->transform().position() - pos;
            want = glm::degrees(std::atan2(to.x, to.z)) + aimOffset_;
        } else if (glm::length(heading) > 0) {
            want = glm::degrees(std::atan2(heading.x, heading.z));
        } else if (!canWalk) {
            // Held in place: face the nearest soldier's side, where the next one will come from.
            if (kits::Enemy* e = nearestEnemy(pos)) {
                glm::vec3 to = e->transform().position() - pos;
                want = glm::degrees(std::atan2(to.x, to.z));
            }
        }
        float turn = wrapDegrees(want - yaw);
        float pixels =
            std::clamp(turn / (kLookSpeed * kFrame * kLookPerPixel), -maxSwipe_, maxSwipe_);
        if (std::abs(turn) > 0.3f) screen_.swipe(pixels);
        if (aiming && std::abs(turn) < 2.5f) {
            screen_.tap("pnGamePlay/Fire");
            std::uniform_real_distribution<float> jitter(-aimError_, aimError_);
            aimOffset_ = jitter(random_);
        }

        glm::vec2 push{0.0f};
        if (glm::length(heading) > 0) {
            // The pad moves relative to where the player faces.
            float rel = glm::radians(glm::degrees(std::atan2(heading.x, heading.z)) - yaw);
            push = {std::sin(rel), std::cos(rel)};
            if (aiming && missionKills() && style_ != Player::Rush && now >= coverUntil_ &&
                foeDistance(pos, foe) < engageRange_ * 0.6f)
                push = glm::vec2(0.0f);  // close enough: stand and shoot
        }
        if (now < unstickUntil_) push = glm::vec2(unstickSide_, -0.3f);
        if (now >= unstickUntil_ && unstickUntil_ > 0) unstickSide_ = -unstickSide_;
        screen_.stick(canWalk ? push : glm::vec2(0.0f));
        screen_.beforeFrame();
    }

  private:
    bool missionKills() const { return plan_.mission != "Mission2" && plan_.mission != "Mission5"; }

    static float foeDistance(const glm::vec3& pos, kits::Enemy* e) {
        return glm::distance(pos, e->transform().position());
    }

    std::vector<kits::Enemy*> liveEnemies() const {
        std::vector<kits::Enemy*> out;
        for (kits::Enemy* e : s_.world.findObjectsOfType<kits::Enemy>())
            if (!e->dead() && e->gameObject().activeInHierarchy()) out.push_back(e);
        return out;
    }

    kits::Enemy* nearestEnemy(const glm::vec3& pos) const {
        kits::Enemy* best = nullptr;
        float d = 1e9f;
        for (kits::Enemy* e : liveEnemies())
            if (float k = foeDistance(pos, e); k < d) d = k, best = e;
        return best;
    }

    // The nearest soldier a shot from the eye would reach.
    kits::Enemy* visibleEnemy(const glm::vec3& eye) const {
        kits::Enemy* best = nullptr;
        float bestDistance = 60;
        for (kits::Enemy* e : liveEnemies()) {
            glm::vec3 to = e->transform().position() + kEye - eye;
            float d = glm::length(to);
            if (d >= bestDistance) continue;
            // The ray runs one unit past the aimed point so that it does not end short of the
            // body, and it leaves out the player. The soldier counts as visible only if the first
            // thing hit is in its own object tree; cover in between hides it.
            auto hit = engine::Physics::raycast(s_.world, eye, to, d + 1, s_.player);
            if (hit && within(&hit->collider->gameObject(), &e->gameObject()))
                bestDistance = d, best = e;
        }
        return best;
    }

    // Out of sight behind cover while it is being hurt: once it has lost a good part of its
    // health in a moment, or is low and under fire, until its pursuers have lost it a while.
    void watchHealth(double now, const glm::vec3& pos) {
        const float hp = s_.hitPoints();
        if (now >= nextSample_) {
            hpWas_[sample_++ % hpWas_.size()] = hp;
            nextSample_ = now + 0.5;
        }
        float lately = 0;
        for (float h : hpWas_) lately = std::max(lately, h - hp);
        const bool hurt = lately >= 12 || (hp < 40 && lately > 0);
        // A grenade by its feet: away from it first, whatever else.
        for (kits::Grenade* g : s_.world.findObjectsOfType<kits::Grenade>()) {
            glm::vec3 away = pos - g->transform().position();
            away.y = 0;
            if (glm::length(away) > kits::Grenade::kRadius + 1) continue;
            if (glm::length(away) < 1e-3f) away = {1, 0, 0};
            glm::ivec2 c = grid_.nearestFree(
                grid_.cellOf(pos + glm::normalize(away) * (kits::Grenade::kRadius + 3)));
            coverAt_ = grid_.centreOf(c);
            coverUntil_ = now + 1.5;
            return;
        }
        if (hurt && now >= coverUntil_ && missionKills()) {
            coverAt_ = hideSpot(pos, 20);
            if (coverAt_) coverUntil_ = now + 2.5;
            hpWas_.fill(hp);
        }
    }

    // The nearest place on foot within `reach` that no live soldier sees, if any.
    std::optional<glm::vec3> hideSpot(const glm::vec3& pos, float reach) const {
        std::vector<float> fromHere = grid_.distancesTo(pos);
        std::vector<std::pair<float, glm::vec3>> cells;
        glm::ivec2 c0 = grid_.cellOf(pos);
        const int span = static_cast<int>(reach / FloorGrid::kCell);
        for (int dk = -span; dk <= span; dk += 2)
            for (int di = -span; di <= span; di += 2) {
                glm::ivec2 c{c0.x + di, c0.y + dk};
                float d = grid_.at(fromHere, c);
                if (d == FloorGrid::kFar || d * FloorGrid::kCell > reach) continue;
                cells.push_back({d, grid_.centreOf(c)});
            }
        std::sort(cells.begin(), cells.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<kits::Enemy*> foes = liveEnemies();
        for (const auto& [d, at] : cells) {
            (void)d;
            bool seen = false;
            for (kits::Enemy* e : foes) {
                glm::vec3 from = e->transform().position() + kEye, to = at + kEye - from;
                if (glm::length(to) > 60) continue;
                auto hit =
                    engine::Physics::raycast(s_.world, from, to, glm::length(to), &e->gameObject());
                if (!hit || within(&hit->collider->gameObject(), s_.player)) {
                    seen = true;
                    break;
                }
            }
            if (!seen) return at;
        }
        return std::nullopt;
    }

    std::optional<glm::vec3> goalFor(double now, const glm::vec3& pos) {
        if (style_ == Player::Camp) return std::nullopt;
        if (style_ == Player::Hide) {
            if (!hideAt_ && canMove()) hideAt_ = hideSpot(pos, 40);
            return hideAt_;
        }
        if (now < coverUntil_ && coverAt_) return coverAt_;
        const std::string& m = plan_.mission;
        if (m == "Mission2") return plan_.target;
        if (m == "Mission5") {
            if (s_.world.find("pnGamePlay/_Time_Bomb")) return plan_.target;
            // Planted: somewhere well clear of the blast, the nearest such place on foot.
            if (!fleeTo_) fleeTo_ = fleePoint(*plan_.target, pos);
            return fleeTo_;
        }
        if (m == "Mission3") return std::nullopt;
        kits::Enemy* e = nearestEnemy(pos);
        if (!e) return std::nullopt;
        (void)now;
        return e->transform().position();
    }

    glm::vec3 fleePoint(const glm::vec3& bomb, const glm::vec3& pos) const {
        // Walking costs the same both ways, so one map to the player's cell prices every
        // candidate: four rings of 36 points, 10 degrees apart. Unreachable cells hold kFar, far
        // above the starting 1e9, and are never picked; with no candidate left the bot stays at
        // `pos`.
        std::vector<float> fromHere = grid_.distancesTo(pos);
        glm::vec3 best = pos;
        float bestCost = 1e9f;
        for (float r = 11; r <= 14; r += 1)
            for (int a = 0; a < 36; ++a) {
                float t = glm::radians(static_cast<float>(a) * 10);
                glm::vec3 p = bomb + r * glm::vec3(std::sin(t), 0, std::cos(t));
                glm::ivec2 c = grid_.cellOf(p);
                if (!grid_.freeAt(c.x, c.y)) continue;
                float cost = grid_.at(fromHere, c);
                if (cost < bestCost) bestCost = cost, best = grid_.centreOf(c);
            }
        return best;
    }

    bool canMove() const { return s_.world.find("pnGamePlay/Movement") != nullptr; }

    Player style_;
    Session& s_;
    TouchScreen screen_;
    const LevelPlan& plan_;
    FloorGrid grid_;
    std::mt19937 random_;
    float reaction_, maxSwipe_, aimError_, engageRange_;
    float aimOffset_ = 0;
    kits::Enemy* seen_ = nullptr;
    double seenSince_ = 0;
    std::optional<glm::vec3> goalCell_, fleeTo_, hideAt_, coverAt_;
    double coverUntil_ = 0, nextSample_ = 0;
    std::array<float, 4> hpWas_{100, 100, 100, 100};  // health every half second, the last two
    std::size_t sample_ = 0;
    std::vector<float> distances_;
    double replanAt_ = 0, stuckCheck_ = 0, unstickUntil_ = 0;
    float unstickSide_ = 1;
    glm::vec3 lastPos_{1e9f};
};

}  // namespace

namespace {

// Counts the frames in which soldiers on their way, more than a step from their goal, make no
// way: less than a fifth of their slowest pace (a stroll at half speed).
class StallWatch {
  public:
    explicit StallWatch(World& w) : world_(w) {}

    void beforeFrame() {
        was_.clear();
        for (kits::Enemy* e : world_.findObjectsOfType<kits::Enemy>())
            if (!e->dead() && e->walking() && e->speed > 0 && away(*e) > 1.0f)
                was_.push_back({e, e->transform().position()});
    }
    void afterFrame() {
        for (const auto& [e, at] : was_) {
            if (e->dead() || !e->walking() || away(*e) <= 1.0f) continue;
            ++walking_;
            // Up or down a ladder, a ramp or a drop is headway too.
            glm::vec3 moved = e->transform().position() - at;
            // A fresh goal is a fresh try: a stall is counted from where it last set out.
            auto& [spell, goal] = spells_[e];
            if (glm::distance(goal, e->walkGoal()) > 0.5f) spell = 0;
            goal = e->walkGoal();
            if (glm::length(moved) < 0.2f * e->speed * 0.5f * kFrame) {
                ++stuck_;
                spell += kFrame;
                longest_ = std::max(longest_, spell);
            } else {
                spell = 0;
            }
        }
    }
    void fill(Outcome& o) const {
        o.walkingFrames = walking_;
        o.stuckFrames = stuck_;
        o.longestStall = longest_;
    }

  private:
    // How far it still has to go; within a step of its goal it is there.
    static float away(const kits::Enemy& e) {
        glm::vec3 d = e.walkGoal() - e.transform().position();
        return glm::length(glm::vec2(d.x, d.z));
    }

    World& world_;
    std::vector<std::pair<kits::Enemy*, glm::vec3>> was_;
    std::map<const kits::Enemy*, std::pair<double, glm::vec3>> spells_;
    long walking_ = 0, stuck_ = 0;
    double longest_ = 0;
};

}  // namespace

const char* playerName(Player player) {
    switch (player) {
        case Player::Idle:
            return "idle";
        case Player::Walk:
            return "walk";
        case Player::Hide:
            return "hide";
        case Player::Camp:
            return "camp";
        case Player::Rush:
            return "rush";
        case Player::Touch:
            return "touch";
        case Player::Competent:
            return "competent";
    }
    return "idle";
}

Outcome play(const Trial& trial) {
    Session s(trial.level, trial.seed);
    const float startHp = s.hitPoints();
    std::unique_ptr<TouchBot> bot;
    if (trial.player != Player::Idle) bot = std::make_unique<TouchBot>(s, trial.seed, trial.player);
    StallWatch stalls(s.world);
    double t = 0;
    while (!s.over() && t < trial.limit) {
        if (bot) bot->step(t);
        stalls.beforeFrame();
        s.world.frame(kFrame);
        stalls.afterFrame();
        t += kFrame;
    }
    Outcome o = s.outcome(t, startHp);
    stalls.fill(o);
    return o;
}

Outcome walkStraight(int level, float yawDegrees, double seconds) {
    Session s(level, 1);
    const float startHp = s.hitPoints();
    s.player->transform().setEulerAngles({0, yawDegrees, 0});
    TouchScreen screen(s.world);
    double t = 0;
    // The world runs one more second after the thumb lifts, so something the walk set off can
    // still end the level.
    while (!s.over() && t < seconds + 1) {
        screen.stick(t < seconds ? glm::vec2(0, 1) : glm::vec2(0.0f));
        screen.beforeFrame();
        s.world.frame(kFrame);
        t += kFrame;
    }
    return s.outcome(t, startHp);
}

}  // namespace level_trial
