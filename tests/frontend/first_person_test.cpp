#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "frontend/audio/audio_cues.h"
#include "frontend/hud/hud.h"
#include "frontend/hud/level_view.h"
#include "frontend/render/models.h"
#include "frontend/render/scene_renderer.h"
#include "frontend/render/view_feedback.h"
#include "kits/enemy.h"
#include "kits/grenade.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "platform/ui/rendering.h"
#include "support/case_name.h"
#include "window_fixture.h"

using namespace engine;

namespace {

using test_support::PrintTo;

// Clearly the enemies' red: strong red, little green and blue.
bool enemyRed(const glm::ivec3& p) { return p.r >= 110 && p.r > 2 * p.g && p.r > 2 * p.b; }

int countIn(const Picture& p, glm::vec2 centre, float half, bool (*test)(const glm::ivec3&)) {
    int n = 0;
    for (float x = centre.x - half; x <= centre.x + half; ++x)
        for (float y = centre.y - half; y <= centre.y + half; ++y) n += test(p.at({x, y}));
    return n;
}

int countIn(const Picture& p, glm::vec2 lo, glm::vec2 hi, bool (*test)(const glm::ivec3&)) {
    int n = 0;
    for (float x = lo.x; x <= hi.x; x += 2)
        for (float y = lo.y; y <= hi.y; y += 2) n += test(p.at({x, y}));
    return n;
}

float luminance(const glm::ivec3& p) {
    glm::vec3 c(p);
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

class FirstPersonWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
    }
    // The play screen on `level`, a few frames in: the player at the spawn, facing the level.
    void play(int level, int width = 1280, int height = 720) {
        SaveStore::setInt(save_keys::kLevel, level);
        open(width, height);
        world.loadScene("GamePlay");
        frames(3);
    }
    glm::vec2 centre() const { return at({kScreenWidth / 2.0f, kScreenHeight / 2.0f}); }
    // Stands the player `offset` away from `target`, at its height, the two facing each other;
    // the level's other soldiers are taken away, so nothing else walks into the picture.
    void face(GameObject& target, glm::vec3 offset) {
        for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
            if (&e->gameObject() != &target) e->gameObject().setActive(false);
        // On a floor of their own high over the level, whatever the level's layout, and over
        // open ground of level one, where the soldier's place in its crowd stays put.
        const glm::vec3 t{0, 51, -8};
        GameObject& floor = world.createObject("testFloor");
        floor.transform().setPosition({0, 49.5f, 0});
        floor.addComponent<BoxCollider>().size = {60, 1, 60};
        target.transform().setPosition(t);
        GameObject& player = *world.find("Player");
        player.transform().setPosition({t.x + offset.x, t.y, t.z + offset.z});
        player.transform().setEulerAngles({0, glm::degrees(std::atan2(-offset.x, -offset.z)), 0});
        // And the target faces the player: soldiers turn at a bounded rate, so it would otherwise
        // show whatever side it had turned that way.
        target.transform().setEulerAngles({0, glm::degrees(std::atan2(offset.x, offset.z)), 0});
        frames(2);
    }
};

// Clearly the second kit's blue.
bool enemyBlue(const glm::ivec3& p) { return p.b >= 120 && p.b > 2 * p.r && p.b > p.g + 40; }

struct KitCase {
    const char* name;
    const char* enemy;  // on level one
    glm::vec3 from;     // where the player stands, from the enemy
    bool (*colour)(const glm::ivec3&);
    bool (*other)(const glm::ivec3&);
};

class SoldierKinds : public FirstPersonWindow, public ::testing::WithParamInterface<KitCase> {};

// Each kit's soldier has its own colours: facing one, the crosshair shows its colour and not
// the other kit's; once it is killed it falls out of the line of sight, lies on the ground and
// fades away before its body is taken off.
TEST_P(SoldierKinds, ShowsInTheCrosshairFallsAndFades) {
    const KitCase& c = GetParam();
    play(1);
    GameObject& enemy = *world.find(std::string("Levels1/") + c.enemy);
    face(enemy, c.from);
    // Its chest, just under the crosshair (which turns red over an enemy).
    const glm::vec2 chest = centre() + glm::vec2(0, 32);
    Picture alive = picture();
    EXPECT_GT(countIn(alive, chest, 10, c.colour), 40);
    EXPECT_EQ(countIn(alive, chest, 10, c.other), 0);

    auto* e = enemy.getComponent<kits::Enemy>();
    ASSERT_TRUE(e);
    e->applyDamage(1e6f);
    frames(60);  // a second: down on the ground
    // The ground before the player, whichever way the body fell.
    const glm::vec2 lo = centre() + glm::vec2(-220, 40), hi = centre() + glm::vec2(220, 170);
    Picture fallen = picture();
    EXPECT_EQ(countIn(fallen, chest, 10, c.colour), 0);
    const int lying = countIn(fallen, lo, hi, c.colour);
    EXPECT_GT(lying, 100);
    // A quarter of a second before the body goes it has all but faded.
    frames(int((e->corpseTime - 1.25f) * 60));
    EXPECT_LT(countIn(picture(), lo, hi, c.colour), lying / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kits, SoldierKinds,
    ::testing::Values(KitCase{"firstKit", "Enemy1", {8, 0, 0}, enemyRed, enemyBlue},
                      KitCase{"secondKit", "Enemy3", {-8, 0, 0}, enemyBlue, enemyRed}),
    [](const auto& info) { return std::string(info.param.name); });

struct KillCase {
    const char* name;
    const char* enemy;
    const char* called;  // what the kill feed calls it
};

class KillFeed : public FirstPersonWindow, public ::testing::WithParamInterface<KillCase> {};

// A kill is told as the player sees it: the kind of soldier and the gun in hand, never the name
// of an object of the scene.
TEST_P(KillFeed, NamesTheSoldiersKindAndTheGun) {
    const KillCase& c = GetParam();
    play(1);
    GameObject& enemy = *world.find(std::string("Levels1/") + c.enemy);
    // The names of the level's soldiers and of the player's guns, before the others are put away.
    std::vector<std::string> objectNames;
    for (const kits::Enemy* e : world.findObjectsOfType<kits::Enemy>())
        objectNames.push_back(e->gameObject().name);
    for (const kits::Gun* g : world.findObjectsOfType<kits::Gun>())
        objectNames.push_back(g->gameObject().name);
    ASSERT_GT(objectNames.size(), 2u);
    face(enemy, {8, 0, 0});
    frontend::ViewFeedback feedback;
    auto look = [&] {
        const frontend::LevelContents level = frontend::LevelView::collect(world);
        feedback.update(frontend::FirstPersonScene::collect(world, world.platform(), level),
                        world.clock().unscaledTime());
    };
    look();
    enemy.getComponent<kits::Enemy>()->applyDamage(1e6f);
    frames(1);
    look();
    ASSERT_EQ(feedback.killFeed().size(), 1u);
    const std::string line = feedback.killFeed().front().text;
    const kits::Gun* gun = world.find("Player")->getComponent<kits::PlayerWeapons>()->currentGun();
    ASSERT_TRUE(gun);
    EXPECT_EQ(line, "You killed " + std::string(c.called) + " with the " + gun->displayName);

    for (const std::string& name : objectNames)
        EXPECT_EQ(line.find(name), std::string::npos) << line << " names " << name;
}

INSTANTIATE_TEST_SUITE_P(Kits, KillFeed,
                         ::testing::Values(KillCase{"firstKit", "Enemy1", "a Trooper"},
                                           KillCase{"secondKit", "Enemy3", "a Rifleman"}),
                         [](const auto& info) { return std::string(info.param.name); });

glm::vec3 mean(const Picture& p, glm::vec2 lo, glm::vec2 hi) {
    glm::vec3 sum{0.0f};
    int n = 0;
    for (float x = lo.x; x <= hi.x; x += 2)
        for (float y = lo.y; y <= hi.y; y += 2) sum += glm::vec3(p.at({x, y})), ++n;
    return sum / float(n);
}

// The second block's fog closes in up to the camera's far clip: a far wall that stands out
// against the sky on a clear level melts into the fog, while a block close by keeps its own
// colour. Both stand in front of the player, who looks out over the level's walls.
TEST_F(FirstPersonWindow, FogHidesDistantWallsOnASecondBlockLevel) {
    struct Look {
        glm::vec3 farWall, skyAbove, nearBlock;
    };
    auto look = [&](int level) {
        play(level);
        // The view alone, without the play screen's controls and texts.
        world.find("pnGamePlay")->setActive(false);
        GameObject& player = *world.find("Player");
        player.transform().setPosition({0, 30, 0});
        player.transform().setEulerAngles({0, 0, 0});
        frames(1);
        const glm::vec3 eye = world.find("Player/cam")->transform().position();
        auto block = [&](const char* name, glm::vec3 centre, glm::vec3 size) {
            GameObject& o = world.createObject(name);
            o.transform().setPosition(eye + centre);
            o.addComponent<BoxCollider>().size = size;
        };
        // Just inside the camera's reach, where the fog is all but complete.
        const float far = world.find("Player/cam")->getComponent<Camera>()->farClipPlane;
        block("farWall", {0, 0, std::min(0.97f * far, 64.0f)}, {80, 4, 1});
        block("nearBlock", {0, -1.6f, 5}, {6, 1.6f, 1});
        frames(1);
        Picture p = picture();
        const glm::vec2 c = centre();
        return Look{mean(p, c - glm::vec2(30, 8), c + glm::vec2(30, 8)),
                    mean(p, c - glm::vec2(30, 100), c - glm::vec2(-30, 84)),
                    mean(p, c + glm::vec2(-40, 150), c + glm::vec2(40, 166))};
    };
    Look clear = look(1);
    ASSERT_FALSE(world.platform().fog);
    window.reset();
    Look foggy = look(15);
    ASSERT_TRUE(world.platform().fog);
    const glm::vec3 fog = glm::vec3(world.platform().fogColor) * 255.0f;

    EXPECT_GT(glm::length(clear.farWall - clear.skyAbove), 40.0f);
    EXPECT_LT(glm::length(foggy.farWall - foggy.skyAbove), 12.0f);
    EXPECT_LT(glm::length(foggy.farWall - fog), 12.0f);
    EXPECT_GT(glm::length(foggy.nearBlock - fog), 25.0f);
    EXPECT_LT(glm::length(foggy.nearBlock - clear.nearBlock), 30.0f);
}

// Each level has its own look: the start views of levels from different blocks differ in most
// of their pixels and clearly on average, in sky, light and surfaces alike.
TEST_F(FirstPersonWindow, StartViewsOfLevelsFromDifferentBlocksLookClearlyDifferent) {
    const int levels[] = {10, 11, 21, 30};
    std::vector<Picture> views;
    for (int level : levels) {
        window.reset();
        play(level);
        // The view alone, without the play screen's controls and texts.
        world.find("pnGamePlay")->setActive(false);
        frames(1);
        views.push_back(picture());
    }
    for (std::size_t a = 0; a < views.size(); ++a)
        for (std::size_t b = a + 1; b < views.size(); ++b) {
            const Picture &p = views[a], &q = views[b];
            ASSERT_EQ(p.rgb.size(), q.rgb.size());
            double distance = 0;
            int differing = 0, n = 0;
            for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3 * 7, ++n) {
                const glm::vec3 d = glm::vec3(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]) -
                                    glm::vec3(q.rgb[i], q.rgb[i + 1], q.rgb[i + 2]);
                distance += glm::length(d);
                differing += glm::length(d) > 30;
            }
            const std::string pair =
                "levels " + std::to_string(levels[a]) + " and " + std::to_string(levels[b]);
            EXPECT_GT(distance / n, 60) << pair;
            EXPECT_GT(double(differing) / n, 0.6) << pair;
        }
}

struct ShapeCase {
    const char* name;
    int width, height;
};

class ResizedPlay : public FirstPersonWindow, public ::testing::WithParamInterface<ShapeCase> {
  protected:
    void TearDown() override { SaveStore::resetInMemory(); }
};

bool black(const glm::ivec3& p) { return p.r + p.g + p.b < 12; }

// Any window shape shows the view over the whole window, with no bars, and the controls keep to
// the edges their layout anchors them to, at the distance they have on the reference screen: a
// phone's 20:9 puts the thumbs' controls at its sides, a 4:3 tablet the corner buttons at its
// top. A moved control, saved in reference pixels, keeps its distance from its edge too.
TEST_P(ResizedPlay, TheViewFillsTheWindowAndTheControlsKeepToItsEdges) {
    const ShapeCase& c = GetParam();
    // Fire moved a little right and down of its place in the layout, as the editor saves it.
    const int fire = 1;
    ASSERT_EQ(save_keys::kControlNames[fire - 1], "Fire");
    SaveStore::setString(save_keys::customizedKey(fire), save_keys::kCustomizedValue);
    SaveStore::setFloat(save_keys::positionKey(fire, save_keys::Axis::X), 1160);
    SaveStore::setFloat(save_keys::positionKey(fire, save_keys::Axis::Y), 140);
    play(1);
    face(*world.find("Levels1/Enemy1"), {0, 0, 8});
    SDL_SetWindowSize(window->sdlWindow(), c.width, c.height);
    frames(2);
    Picture p = picture();
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const frontend::ScreenMapping map = window->mapping();
    const float s = map.scale();
    const glm::vec2 size{float(c.width), float(c.height)};

    // No bars: the view reaches every edge of the window, and the soldier stands in the
    // window's centre, where the crosshair is.
    for (glm::vec2 edge : {glm::vec2{2, size.y / 2}, glm::vec2{size.x - 3, size.y / 2},
                           glm::vec2{size.x / 2, 2}, glm::vec2{size.x / 2, size.y - 3}})
        EXPECT_FALSE(black(p.at(edge))) << edge.x << "," << edge.y;
    EXPECT_GT(countIn(p, size / 2.0f, 16 * s, enemyRed), 10);

    struct Kept {
        const char* control;
        float left, right, bottom, top;  // reference pixels from the edge kept to; < 0: none
        bool pressed;                    // takes presses
    };
    // Fire: 1280 - (1160 + 75) from the right, 140 - 75 from the bottom.
    const Kept kept[] = {{"pnGamePlay/Fire", -1, 45, 65, -1, true},
                         {"pnGamePlay/Movement", 60, -1, 20, -1, true},
                         {"pnGamePlay/btn_pause", -1, 10, -1, 15, true},
                         {"pnGamePlay/hitPointsText", 20, -1, -1, 22, false}};
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.control);
        GameObject& o = *world.find(k.control);
        const frontend::WindowBox box = map.box(*o.getComponent<Widget>());
        if (k.left >= 0) {
            EXPECT_NEAR(box.min.x, k.left * s, 1.0f);
        }
        if (k.right >= 0) {
            EXPECT_NEAR(size.x - box.max.x, k.right * s, 1.0f);
        }
        if (k.top >= 0) {
            EXPECT_NEAR(box.min.y, k.top * s, 1.0f);
        }
        if (k.bottom >= 0) {
            EXPECT_NEAR(size.y - box.max.y, k.bottom * s, 1.0f);
        }
        // A press where it shows reaches it.
        const glm::vec2 middle = (box.min + box.max) / 2.0f;
        if (k.pressed) {
            EXPECT_EQ(world.hitTest(map.toScreen(middle)), &o);
        }
    }
    // The saved place itself is untouched: still the reference screen's pixels.
    EXPECT_EQ(world.find("pnGamePlay/Fire")->transform().position(), glm::vec3(1160, 140, 0));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResizedPlay,
                         ::testing::Values(ShapeCase{"phone_20_9", 1600, 720},
                                           ShapeCase{"tablet_4_3", 1024, 768},
                                           ShapeCase{"wide", 1600, 600},
                                           ShapeCase{"tall", 800, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

// A control over the middle of the view is see-through, and the crosshair stays on top of it.
TEST_F(FirstPersonWindow, ControlsOverTheViewNeverHideTheCrosshair) {
    play(1);
    const glm::vec2 beside = centre() + glm::vec2(60, 40);
    Picture without = picture();
    Button& pad = button(world, "pad", {640, 360}, {300, 200});
    pad.color = {1, 1, 1, 1};
    frames(1);
    Picture with = picture();

    glm::ivec3 mid = with.at(centre());
    // White, or red while an enemy is under it.
    const bool white = std::min({mid.r, mid.g, mid.b}) >= 220;
    const bool red = mid.r >= 220 && mid.g <= 80 && mid.b <= 80;
    EXPECT_TRUE(white || red) << mid.r << "," << mid.g << "," << mid.b;
    // The pad is there, but the view shows through it.
    EXPECT_NE(with.at(beside), without.at(beside));
    EXPECT_FALSE(looksLike(with.at(beside), pad.color));
    EXPECT_GT(luminance(with.at(beside)), 0.2f * luminance(without.at(beside)));
}

bool reddish(const glm::ivec3& p) { return p.r >= 90 && p.r > 2 * p.g && p.r > 2 * p.b; }

// Close to a deadly zone the screen warns, whichever way the player looks; away from it, not.
TEST_F(FirstPersonWindow, NearingADeadlyZoneShowsAWarning) {
    play(1);
    const frontend::WindowBox warning = window->mapping().box({340, 200, 600, 56});
    auto warned = [&] {
        Picture p = picture();
        int n = 0;
        for (float x = warning.min.x; x < warning.max.x; x += 3)
            for (float y = warning.min.y; y < warning.max.y; y += 3) n += reddish(p.at({x, y}));
        return n;
    };
    EXPECT_EQ(warned(), 0);

    // Just outside the level's first deadly zone, looking away from it.
    const auto zones = frontend::LevelView::collect(world).deadly;
    ASSERT_FALSE(zones.empty());
    const engine::Bounds zone = zones.front();
    GameObject& player = *world.find("Player");
    player.transform().setPosition({zone.min.x - 1.5f, 1, (zone.min.z + zone.max.z) / 2});
    player.transform().setEulerAngles({0, -90, 0});
    frames(1);
    EXPECT_GT(warned(), 200);
}

// The minimap in its corner: north up around the player, with the soldiers where they stand.
TEST_F(FirstPersonWindow, MinimapMarksThePlayerAndEnemiesWhereTheWorldHasThem) {
    play(1);
    const ScreenRect r = frontend::LevelView::minimapRect();
    const glm::vec2 mapCentre = at({r.x + r.w / 2, r.y + r.h / 2});
    const float perUnit = r.w * window->mapping().scale() / frontend::LevelView::kMinimapSpan;
    auto enemyDot = [&](const GameObject& player) {
        const glm::vec3 enemy = world.find("Levels1/Enemy1")->transform().position();
        glm::vec3 d = enemy - player.transform().position();
        return mapCentre + glm::vec2(d.x, -d.z) * perUnit;
    };
    GameObject& player = *world.find("Player");
    // The mark is an arrow along the view: facing north, its tail lies just below the centre.
    player.transform().setEulerAngles({0, 0, 0});
    frames(1);

    Picture p = picture();
    EXPECT_TRUE(looksLike(p.at(mapCentre + glm::vec2(0, 2)), frontend::LevelPalette::player));
    EXPECT_TRUE(looksLike(p.at(enemyDot(player)), frontend::LevelPalette::enemy));

    // Stepping to the right moves the map, not the player's mark.
    player.transform().setPosition(player.transform().position() + glm::vec3(6, 0, 0));
    frames(1);
    p = picture();
    EXPECT_TRUE(looksLike(p.at(mapCentre + glm::vec2(0, 2)), frontend::LevelPalette::player));
    EXPECT_TRUE(looksLike(p.at(enemyDot(player)), frontend::LevelPalette::enemy));
    EXPECT_FALSE(looksLike(p.at(enemyDot(player) + glm::vec2(6 * perUnit, 0)),
                           frontend::LevelPalette::enemy));
}

}  // namespace

namespace {

bool whiteTick(const glm::ivec3& p) { return std::min({p.r, p.g, p.b}) >= 215; }
bool redTick(const glm::ivec3& p) { return p.r >= 200 && p.g <= 90 && p.b <= 90; }

class Feedback : public FirstPersonWindow {
  protected:
    // Pixels of `test` along the crosshair's diagonals, from `from` to `to` window pixels out.
    int diagonals(const Picture& p, float from, float to, bool (*test)(const glm::ivec3&)) {
        int n = 0;
        for (glm::vec2 d : {glm::vec2(1, 1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(-1, -1)})
            for (float r = from; r <= to; r += 1) n += test(p.at(centre() + glm::normalize(d) * r));
        return n;
    }
    kits::PlayerWeapons& weapons() {
        return *world.find("Player")->getComponent<kits::PlayerWeapons>();
    }
};

// A hit on an enemy puts white ticks round the crosshair for a moment; a kill puts longer red
// ones; both whatever the player looks at.
TEST_F(Feedback, AHitShowsTheHitMarkerAndAKillTheKillMarker) {
    play(1);
    GameObject& enemy = *world.find("Levels1/Enemy1");
    face(enemy, {8, 0, 0});
    // Up at the sky, away from anything white or red.
    world.find("Player")->transform().setEulerAngles({-40, -90, 0});
    frames(30);
    Picture calm = picture();
    EXPECT_EQ(diagonals(calm, 9, 16, whiteTick), 0);
    EXPECT_EQ(diagonals(calm, 10, 25, redTick), 0);

    // A shot flashes at the gun's muzzle and leaves a tracer towards the crosshair.
    const glm::vec2 gun = centre() + glm::vec2(150, 130);
    weapons().Fire();
    frames(1);
    Picture shot = picture();
    int brighter = 0;
    for (float x = gun.x - 110; x <= gun.x + 110; x += 2)
        for (float y = gun.y - 110; y <= gun.y + 110; y += 2)
            brighter += luminance(shot.at({x, y})) > luminance(calm.at({x, y})) + 60;
    EXPECT_GT(brighter, 20);

    auto* e = enemy.getComponent<kits::Enemy>();
    e->applyDamage(10);
    frames(1);
    ASSERT_FALSE(e->dead());
    EXPECT_GT(diagonals(picture(), 9, 16, whiteTick), 12);
    frames(30);
    EXPECT_EQ(diagonals(picture(), 9, 16, whiteTick), 0);

    e->applyDamage(1e6f);
    frames(1);
    EXPECT_GT(diagonals(picture(), 10, 25, redTick), 24);
}

// Once a panel covers the view (the level lost), the crosshair and its markers are gone: they
// would sit in the middle of the panel's words.
TEST_F(Feedback, NoCrosshairOverAPanelThatCoversTheView) {
    play(1);
    auto bright = [](const glm::ivec3& p) { return std::min({p.r, p.g, p.b}) >= 200; };
    auto arms = [&](const Picture& p) {
        int n = 0;
        for (float d = 7; d <= 17; d += 1)
            for (glm::vec2 dir : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1)})
                n += bright(p.at(centre() + dir * d));
        return n;
    };
    world.find("Player")->transform().setEulerAngles({-40, -90, 0});  // the sky behind it
    frames(2);
    EXPECT_GT(arms(picture()), 20);
    world.find("Player")->getComponent<kits::PlayerHealth>()->applyDamage(1e6f);
    frames(10);
    ASSERT_TRUE(world.find("pnGameOver")->activeInHierarchy());
    EXPECT_EQ(arms(picture()), 0);
}

// Damage reddens the edges of the view, and the health bar of the HUD goes from green and full
// to short and red.
TEST_F(Feedback, DamageReddensTheViewAndShortensTheHealthBar) {
    play(1);
    auto redness = [](const glm::ivec3& p) { return p.r - (p.g + p.b) / 2; };
    const glm::vec2 edge = at({4, kScreenHeight / 2.0f});
    const ScreenRect strip = frontend::Hud::statusRect();
    const float barY = strip.y + strip.h * 0.75f, barX = strip.x + 82;
    const glm::vec2 barEnd = at({barX + 180 * 0.92f, barY}),
                    barStart = at({barX + 180 * 0.1f, barY});
    Picture calm = picture();
    EXPECT_TRUE(looksLike(calm.at(barEnd), frontend::Hud::kHealthy));

    auto& health = *world.find("Player")->getComponent<kits::PlayerHealth>();
    health.applyDamage(health.maxHitPoints * 0.8f);
    frames(1);
    Picture hurt = picture();
    EXPECT_GT(redness(hurt.at(edge)), redness(calm.at(edge)) + 40);
    EXPECT_FALSE(looksLike(hurt.at(barEnd), frontend::Hud::kHealthy));
    const glm::ivec3 fill = hurt.at(barStart);
    EXPECT_GT(fill.r, 2 * fill.g) << fill.r << "," << fill.g << "," << fill.b;
}

}  // namespace

namespace {

using ScopeView = Feedback;

// Zoomed with the sniper rifle the view is a round window in black, with the scope's reticle
// through its middle; zooming out takes it away.
TEST_F(ScopeView, TheSniperZoomedLooksThroughItsScope) {
    // The sniper rifle rented until long after the test.
    SaveStore::setInt(save_keys::kSniper, 1);
    SaveStore::setFloat(save_keys::kSniperTime, 4e9f);
    play(1);
    kits::PlayerWeapons& w = weapons();
    for (std::size_t i = 0; i < w.guns.size() && !w.currentGun()->scope; ++i) w.GunChange();
    ASSERT_TRUE(w.currentGun()->scope);
    frames(2);
    const glm::vec2 corner = at({1260, 600}), inside = centre() + glm::vec2(120, 60);
    auto black = [](const glm::ivec3& p) { return std::max({p.r, p.g, p.b}) <= 12; };
    EXPECT_FALSE(black(picture().at(corner)));

    w.Zoom();
    frames(2);
    Picture scoped = picture();
    EXPECT_TRUE(black(scoped.at(corner)));
    EXPECT_FALSE(black(scoped.at(inside)));
    EXPECT_TRUE(black(scoped.at(centre() + glm::vec2(200, 0))));  // the reticle's line

    // A shot through the scope leaves no streak across the lens from the unseen barrel.
    frames(70);  // the sniper's fire interval
    Picture before = picture();
    w.Fire();
    frames(1);
    ASSERT_EQ(w.currentGun()->rounds, w.currentGun()->magazineSize - 1);
    Picture fired = picture();
    // The lens below the middle (where the shot's mark is).
    int streak = 0;
    for (float x = -240; x <= 240; x += 4)
        for (float y = 40; y <= 300; y += 4) {
            const glm::vec2 p = centre() + glm::vec2(x, y);
            streak += luminance(fired.at(p)) > luminance(before.at(p)) + 30;
        }
    EXPECT_EQ(streak, 0);

    w.Zoom();
    frames(2);
    EXPECT_FALSE(black(picture().at(corner)));
}

}  // namespace

namespace {

// Pictures of one moment against another: what a thing adds to the view, found by comparing
// regions of two screenshots rather than by exact pixels.
class ViewEffects : public FirstPersonWindow {
  protected:
    // Level one with the player alone on a floor of its own, the soldiers put away.
    void alone() {
        play(1);
        GameObject& e = *world.find("Levels1/Enemy1");
        face(e, {8, 0, 0});
        e.setActive(false);
        frames(2);
    }
    kits::PlayerWeapons& weapons() {
        return *world.find("Player")->getComponent<kits::PlayerWeapons>();
    }
    frontend::FirstPersonScene seen() {
        const frontend::LevelContents level = frontend::LevelView::collect(world);
        return frontend::FirstPersonScene::collect(world, world.platform(), level);
    }
    // Where a point of the world shows in the window.
    glm::vec2 onScreen(const glm::vec3& p) {
        const frontend::ViewCamera cam = *seen().camera;
        const glm::vec2 tl = at({0, kScreenHeight}), br = at({kScreenWidth, 0});
        const glm::vec4 clip =
            cam.projection((br.x - tl.x) / (br.y - tl.y)) * cam.view() * glm::vec4(p, 1);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {tl.x + (ndc.x + 1) / 2 * (br.x - tl.x), tl.y + (1 - ndc.y) / 2 * (br.y - tl.y)};
    }
    // Of the pixels in a box round `c` (every other one), how many are brighter by `by` in
    // `after` than in `before`, and how many differ by `by` in any channel.
    static int brighter(const Picture& before, const Picture& after, glm::vec2 c, float half,
                        float by = 40) {
        int n = 0;
        for (float x = c.x - half; x <= c.x + half; x += 2)
            for (float y = c.y - half; y <= c.y + half; y += 2)
                n += luminance(after.at({x, y})) > luminance(before.at({x, y})) + by;
        return n;
    }
    static int changed(const Picture& before, const Picture& after, glm::vec2 c, float half) {
        int n = 0;
        for (float x = c.x - half; x <= c.x + half; x += 2)
            for (float y = c.y - half; y <= c.y + half; y += 2) {
                const glm::ivec3 d = glm::abs(after.at({x, y}) - before.at({x, y}));
                n += std::max({d.r, d.g, d.b}) > 40;
            }
        return n;
    }
};

// A grenade's burst flashes where it burst and sends a ring out over the ground round it.
TEST_F(ViewEffects, AGrenadeBlastFlashesAndItsRingRunsOut) {
    SaveStore::setInt(save_keys::kGrenade, 2);
    alone();
    GameObject& player = *world.find("Player");
    player.transform().setEulerAngles({25, player.transform().eulerAngles().y, 0});
    frames(2);
    Picture calm = picture();
    weapons().Gernade();
    glm::vec3 last{0.0f};
    bool burst = false;
    for (int i = 0; i < 60 * 4 && !burst; ++i) {
        frames(1);
        auto thrown = world.findObjectsOfType<kits::Grenade>();
        if (thrown.empty()) {
            burst = i > 0;
            break;
        }
        last = thrown.front()->transform().position();
    }
    ASSERT_TRUE(burst) << "the grenade never burst";
    const glm::vec2 centre = onScreen(last);
    ASSERT_GT(centre.x, 100);
    ASSERT_LT(centre.x, 1180);
    Picture flash = picture();
    EXPECT_GT(brighter(calm, flash, centre, 20), 150);

    // A quarter of a second on, the ring has run out past the flash: lit at its radius to
    // either side, dark well outside it. (The player looks along the world's x axis, so the
    // sides are along z, where the flash's squares reach least far.)
    frames(15);
    Picture ring = picture();
    const float radius = 0.8f + 5.2f * (16.0f / 60) / frontend::ViewFeedback::kBlastTime;
    const glm::vec3 right = seen().camera->right * glm::vec3(1, 0, 1);
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        auto around = [&](float r) {
            return onScreen(last + glm::normalize(right) * (side * r) + glm::vec3(0, -0.1f, 0));
        };
        EXPECT_GT(brighter(calm, ring, around(radius), 4, 30), 0);
        EXPECT_EQ(brighter(calm, ring, around(radius + 1.2f), 4, 30), 0);
        EXPECT_EQ(brighter(calm, flash, around(radius), 4, 30), 0);  // not yet out there
    }
}

// The car the mission sends is drawn where its volume stands, and only there.
TEST_F(ViewEffects, TheMissionCarIsDrawnWhereItStands) {
    alone();
    const frontend::ViewCamera cam = *seen().camera;
    const glm::vec3 ahead = glm::normalize(glm::vec3(cam.forward.x, 0, cam.forward.z));
    const glm::vec3 side{-ahead.z, 0, ahead.x};
    const glm::vec3 ground{cam.position.x, 50, cam.position.z};
    const glm::vec3 left = ground + ahead * 12.0f - side * 5.0f;
    const glm::vec3 right = ground + ahead * 12.0f + side * 5.0f;
    const glm::vec2 leftOnScreen = onScreen(left + glm::vec3(0, 0.8f, 0));
    const glm::vec2 rightOnScreen = onScreen(right + glm::vec3(0, 0.8f, 0));
    Picture empty = picture();

    GameObject& car = world.createObject("carSpecialCollider");
    auto& volume = car.addComponent<BoxCollider>();
    volume.size = {4, 2, 2};
    volume.isTrigger = true;
    for (const auto& [here, there, hereOnScreen, thereOnScreen] :
         {std::tuple{left, right, leftOnScreen, rightOnScreen},
          std::tuple{right, left, rightOnScreen, leftOnScreen}}) {
        car.transform().setPosition(here + glm::vec3(0, 1, 0));
        frames(2);
        Picture p = picture();
        EXPECT_GT(changed(empty, p, hereOnScreen, 16), 100);
        EXPECT_LT(changed(empty, p, thereOnScreen, 16), 5);
        (void)there;
    }
}

// Changing guns changes the gun in hand: the rifle and the pistol look different where the
// held gun is drawn, and nothing else of the view changes.
TEST_F(ViewEffects, AGunChangePutsAnotherModelInHand) {
    SaveStore::setInt(save_keys::kPistol, 1);
    SaveStore::setFloat(save_keys::kPistolTime, 4e9f);
    alone();
    // Up at the sky, so the gun is the only thing drawn low on the right.
    world.find("Player")->transform().setEulerAngles({-40, -90, 0});
    frames(2);
    kits::PlayerWeapons& w = weapons();
    const std::string before = w.currentGun()->displayName;
    Picture rifle = picture();
    w.GunChange();
    frames(40);  // past the change's drop and rise
    ASSERT_NE(w.currentGun()->displayName, before);
    Picture pistol = picture();
    const glm::vec2 hand = centre() + glm::vec2(200, 200);
    EXPECT_GT(changed(rifle, pistol, hand, 80), 200);
    EXPECT_EQ(changed(rifle, pistol, centre() + glm::vec2(-300, -150), 60), 0);
}

// A soldier's shot is seen and heard as it is fired, and only then: the flash at its rifle and a
// tracer to where the shot ended, and the enemy's shot sound, in the frame the soldier fires.
TEST_F(ViewEffects, ASoldiersShotIsSeenAndHeardWhenItIsFired) {
    play(1);
    GameObject& enemy = *world.find("Levels1/Enemy1");
    face(enemy, {8, 0, 0});
    // In front of the soldier, which keeps its own facing, 8 units off.
    const glm::vec3 ahead = enemy.transform().forward() * glm::vec3(1, 0, 1);
    face(enemy, glm::normalize(ahead) * 8.0f);
    auto& e = *enemy.getComponent<kits::Enemy>();
    e.range = 40;
    e.fireInterval = 0.3f;
    e.damage = 0.5f;
    e.speed = 0;
    frontend::ViewFeedback feedback;
    frontend::AudioCues cues;
    feedback.update(seen(), world.clock().unscaledTime());
    cues.update(world, 0);
    long shots = e.shotsFired();
    double lastShot = -1;
    int seenShots = 0, calmFrames = 0;
    Picture calm, firing;
    glm::vec2 muzzle{0.0f};
    for (int i = 0; i < 60 * 5 / 2; ++i) {
        frames(1);
        const frontend::FirstPersonScene scene = seen();
        const double now = world.clock().unscaledTime();
        feedback.update(scene, now);
        const auto heard = cues.update(world, 0);
        const bool fired = e.shotsFired() > shots;
        shots = e.shotsFired();
        const bool sound = std::count(heard.begin(), heard.end(), "enemy_shot") > 0;
        EXPECT_EQ(sound, fired) << "frame " << i;
        const auto pose = feedback.soldier(&enemy).pose;
        if (fired) {
            ++seenShots;
            lastShot = now;
            EXPECT_TRUE(pose.muzzleFlash) << "frame " << i;
            ASSERT_FALSE(feedback.tracers().empty());
            const auto& tracer = feedback.tracers().back();
            EXPECT_TRUE(tracer.enemy);
            EXPECT_EQ(tracer.to, e.lastShot().to);
            EXPECT_DOUBLE_EQ(tracer.born, now);
            for (const auto& f : scene.figures)
                if (f.body == &enemy) muzzle = onScreen(soldierMuzzle(placementOf(f), pose));
            if (seenShots == 2) firing = picture();
        } else if (now - lastShot > 0.1) {
            EXPECT_FALSE(pose.muzzleFlash) << "frame " << i;
            if (lastShot > 0 && calmFrames++ == 0) calm = picture();
        }
    }
    EXPECT_GE(seenShots, 5);
    ASSERT_GT(calmFrames, 0);
    ASSERT_GT(firing.width, 0);
    EXPECT_GT(brighter(calm, firing, muzzle, 14), 6);
}

// A soldier's health bar is left out when the level's walls stand between it and the eye.
TEST(WallBetween, AWallHidesWhatIsBehindItButNotWhatIsBesideOrAboveIt) {
    frontend::FirstPersonScene scene;
    scene.boxes.push_back({{{-1, 0, 4}, {1, 3, 5}}, {}});  // a wall across the way
    const glm::vec3 eye{0, 1.6f, 0};
    EXPECT_TRUE(scene.wallBetween(eye, {0, 1.8f, 10}));
    EXPECT_FALSE(scene.wallBetween(eye, {0, 1.8f, 3}));     // in front of it
    EXPECT_FALSE(scene.wallBetween(eye, {5, 1.8f, 10}));    // past its end
    EXPECT_FALSE(scene.wallBetween(eye, {0, 4, 4.5f}));     // over its top
    scene.boxes.push_back({{{-3, 0, -3}, {3, 3, 3}}, {}});  // bounds round the eye itself
    EXPECT_FALSE(scene.wallBetween(eye, {0, 1.8f, 3.5f}));
}

}  // namespace
