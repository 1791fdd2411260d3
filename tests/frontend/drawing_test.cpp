/*
 * Builds small worlds by hand and checks what the window draws of them by sampling pixels of a
 * screenshot. The world has to be filled and at least one frame run before the picture is taken,
 * or the picture would not hold it. Positions are given in world units or reference-screen units
 * and converted to window pixels before sampling. Text and the activity indicator are checked by
 * counting pixels over an area, so no exact shape is expected of them.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/hud/level_view.h"
#include "levels/gameover.h"
#include "platform/engine/world_marker.h"
#include "platform/physics/physics.h"
#include "platform/ui/rendering.h"
#include "window_fixture.h"

using namespace engine;
using frontend::LevelPalette;

namespace {

// Reports a fixed marker, so a bare object can stand in for a player or a soldier without the
// game's own components.
struct TestMarker : Component, WorldMarker {
    MarkerInfo info;
    explicit TestMarker(MarkerInfo i) : info(std::move(i)) {}
    MarkerInfo marker() const override { return info; }
};

// Returns the collider, so a caller can make it a trigger or reach its object to add more.
BoxCollider& box(World& world, const std::string& name, glm::vec3 centre, glm::vec3 size) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(centre);
    auto& b = o.addComponent<BoxCollider>();
    b.size = size;
    return b;
}

GameObject& marked(World& world, const std::string& name, glm::vec3 at, MarkerInfo info) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<TestMarker>(std::move(info));
    return o;
}

using LevelViewTest = WindowTest;

// The minimap draws what the level is made of: ground, walls, deadly zones, bodies and markers,
// around the player.
TEST_F(LevelViewTest, MinimapDrawsGroundWallsZonesAndMarkers) {
    open(1280, 720);
    // 0.2 high around y -0.1, so its top lies at 0, where the wall stands.
    box(world, "ground", {0, -0.1f, 0}, {60, 0.2f, 60});
    box(world, "wall", {10, 1.5f, 0}, {2, 3, 20});
    BoxCollider& zone = box(world, "dangerZone", {-10, 1, -10}, {4, 2, 4});
    // The trigger flag together with the gameover component makes this box a deadly zone. It is
    // then listed there alone, neither as a solid nor as a plain trigger.
    zone.isTrigger = true;
    zone.gameObject().addComponent<gameover>();
    GameObject& player = marked(world, "player", {0, 1, 0}, {MarkerInfo::Kind::Player, 1, ""});
    player.addComponent<CharacterController>();
    world.createObject("eye", &player).addComponent<Camera>();
    GameObject& enemy =
        marked(world, "enemy", {0, 1, 12}, {MarkerInfo::Kind::Enemy, 0.5f, "soldier"});
    enemy.addComponent<BoxCollider>();  // its hit box is not a wall
    GameObject& crate = world.createObject("crate");
    crate.transform().setPosition({-12, 0.5f, 8});
    crate.addComponent<Rigidbody>();
    frames(1);

    frontend::LevelContents level = frontend::LevelView::collect(world);
    // The two solids are the ground and the wall. The two markers are the player and the enemy,
    // and the one body is the crate, known by its Rigidbody though it has no collider.
    EXPECT_EQ(level.solids.size(), 2u);
    EXPECT_EQ(level.deadly.size(), 1u);
    EXPECT_TRUE(level.triggers.empty());
    EXPECT_EQ(level.markers.size(), 2u);
    EXPECT_EQ(level.bodies.size(), 1u);

    // Uses the minimap's own rectangle and span, so a world point converts to the pixel where the
    // map should show it.
    frontend::WindowBox area = window->mapping().box(frontend::LevelView::minimapRect());
    frontend::LevelProjection view(level, area, frontend::LevelView::kMinimapSpan);
    Picture p = picture();
    // The wall covers x 9 to 11 and z -10 to 10, so (10, -6) is on it, while (5, -15) below is on
    // open ground.
    EXPECT_TRUE(looksLike(p.at(view.toWindow({10, 0, -6})), LevelPalette::wall));
    EXPECT_TRUE(looksLike(p.at(view.toWindow({5, 0, -15})), LevelPalette::ground));
    EXPECT_TRUE(looksLike(p.at(view.toWindow({0, 0, 0}) + glm::vec2(0, 2)), LevelPalette::player));
    EXPECT_TRUE(looksLike(p.at(view.toWindow({0, 0, 12})), LevelPalette::enemy));
    EXPECT_TRUE(looksLike(p.at(view.toWindow({-12, 0, 8})), LevelPalette::body));
    // Compared by ratio, not with a palette colour: red must be more than twice green and twice
    // blue, whatever the shade.
    glm::ivec3 red = p.at(view.toWindow({-10, 0, -10}));
    EXPECT_TRUE(red.r > 2 * red.g && red.r > 2 * red.b) << red.r << "," << red.g << "," << red.b;
    // Nothing of the map spills out of its corner.
    EXPECT_FALSE(looksLike(p.at(view.toWindow({5, 0, -27})), LevelPalette::ground));
}

TEST_F(LevelViewTest, AScreenOfWidgetsHasNoLevel) {
    open();
    image(world, "bg", {640, 360}, {1280, 720}, {0, 0, 1, 1});
    frames(1);
    EXPECT_TRUE(frontend::LevelView::collect(world).empty());
    // Hidden before the contents are collected again: a level object that is not active counts as
    // no level either.
    box(world, "floor", {0, 0, 0}, {4, 0.2f, 4}).gameObject().setActive(false);
    EXPECT_TRUE(frontend::LevelView::collect(world).empty());
}

using LayerTest = WindowTest;

TEST_F(LayerTest, ObjectsKeptAcrossScenesAreDrawnOnTop) {
    open();
    const glm::vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    Image& banner = image(world, "bg", {640, 600}, {600, 100}, red);
    // The banner is made before the full-screen image that covers its place, so red showing there
    // comes from its being kept and not from being added last.
    world.dontDestroyOnLoad(banner.gameObject());
    image(world, "screen", {640, 360}, {1280, 720}, blue);
    frames(1);
    Picture p = picture();
    EXPECT_TRUE(looksLike(p.at(at({640, 600})), red));
    EXPECT_TRUE(looksLike(p.at(at({640, 200})), blue));
}

TEST_F(LayerTest, TextAndButtonLabelsAreDrawn) {
    open();
    const glm::vec4 black{0, 0, 0, 1};
    image(world, "bg", {640, 360}, {1280, 720}, black);
    auto& label = placed(world, "title", {640, 500}).addComponent<Text>();
    label.text = "SQUAD";
    label.size = {400, 100};
    label.fontSize = 60;
    Button& disabled = button(world, "lockedButton", {640, 200}, {300, 80});
    disabled.interactable = false;
    frames(1);
    Picture p = picture();
    // Counts samples that are not background over the label's 400 by 100 box, so the check does
    // not depend on the shapes of the letters.
    int lit = 0;
    for (float x = 440; x < 840; x += 2)
        for (float y = 450; y < 550; y += 2) lit += !looksLike(p.at(at({x, y})), black);
    EXPECT_GT(lit, 20);
    // A button that takes no presses is drawn dimmed, not in its own colour.
    EXPECT_FALSE(looksLike(p.at(at({520, 200})), disabled.color));
}

// A text longer than its box holds is drawn smaller, inside the box, instead of spilling over
// what lies above and below it.
TEST_F(LayerTest, TextTooLongForItsBoxStaysInsideIt) {
    open(1280, 720);
    const glm::vec4 black{0, 0, 0, 1};
    image(world, "bg", {640, 360}, {1280, 720}, black);
    auto& label = placed(world, "accountText", {640, 360}).addComponent<Text>();
    // 50 characters in a box 380 wide leave less than 8 units for each, and W is a wide letter.
    label.text = "Binding Account : " + std::string(32, 'W');
    label.size = {380, 30};
    frames(1);
    Picture p = picture();
    // The box spans y 345 to 375. The bands above and below start 4 units away from it, so ink
    // right at its edge is not taken for spill.
    int inside = 0, outside = 0;
    for (float x = 450; x < 830; x += 2) {
        for (float y = 345; y < 375; y += 2) inside += !looksLike(p.at(at({x, y})), black);
        for (float y = 300; y < 341; y += 2) outside += !looksLike(p.at(at({x, y})), black);
        for (float y = 379; y < 420; y += 2) outside += !looksLike(p.at(at({x, y})), black);
    }
    // Without this, a text not drawn at all would pass the check below.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// Turns the activity indicator on as its scene starts. With a name in `next` it also asks for that
// scene at once; an empty name stays.
struct IndicatorStarter : Component {
    std::string next;
    explicit IndicatorStarter(std::string n) : next(std::move(n)) {}
    void start() override {
        world().platform().activityStyle = ActivityIndicatorStyle::WhiteLarge;
        world().platform().activityRunning = true;
        if (!next.empty()) world().loadScene(next);
    }
};

using IndicatorTest = WindowTest;

TEST_F(IndicatorTest, ShowsUntilAnotherSceneIsShown) {
    SceneRegistry::add("IndicatorStays", [](World& w) {
        w.createObject("starter").addComponent<IndicatorStarter>("");
    });
    SceneRegistry::add("IndicatorLeaves", [](World& w) {
        w.createObject("starter").addComponent<IndicatorStarter>("IndicatorNext");
    });
    SceneRegistry::add("IndicatorNext", [](World&) {});
    open();
    world.loadScene("IndicatorStays");
    frames(3);
    EXPECT_TRUE(world.platform().activityRunning);
    Picture p = picture();
    // The samples cover a square of 160 units round the middle of the screen, (640, 360).
    int white = 0;
    for (float x = 560; x < 720; x += 2)
        for (float y = 280; y < 440; y += 2) white += looksLike(p.at(at({x, y})), glm::vec4(1));
    EXPECT_GT(white, 10);

    // The indicator is turned on again by this scene's starter, which then moves on to
    // IndicatorNext. That scene is empty, so the flag found off at the end was cleared by the
    // change of scene.
    world.loadScene("IndicatorLeaves");
    frames(3);
    EXPECT_EQ(world.sceneName(), "IndicatorNext");
    EXPECT_FALSE(world.platform().activityRunning);
}

}  // namespace
