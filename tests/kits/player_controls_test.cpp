/*
 * Exercises the player's controls in a small KitWorld, first by calling the handlers directly and
 * then through their keys. Each test lets some frames run before it acts, and time passes only
 * through frames, so a reload or a walk needs its full count of them. Effects are read back from
 * the gun, the camera's field of view, the height of the eye and the position of the body. The key
 * table at the end runs every control twice, shown and hidden, each time in a fresh world.
 */
#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/ui/rendering.h"

using namespace engine;

namespace {

// How far the player walks forward in one second.
float walkOneSecond(KitWorld& k) {
    glm::vec3 was = k.player->transform().position();
    k.world.input().setAxis("Vertical", 1);
    k.frames(60);
    // The axis keeps its value until it is set again, so without this the player would walk on
    // through the frames of the next measurement.
    k.world.input().setAxis("Vertical", 0);
    glm::vec3 d = k.player->transform().position() - was;
    // Height is dropped so that settling on the floor does not count as walking.
    d.y = 0;
    return glm::length(d);
}

}  // namespace

// Only a gun with its scope flag set reports scoped(): the rifle narrows the view to its own zoom
// but stays unscoped, while the sniper does both. The 60 expected afterwards is the unzoomed view,
// which the test itself never sets.
TEST(PlayerControls, ZoomNarrowsTheViewAndTheSniperLooksThroughItsScope) {
    KitWorld k;
    auto& camera = k.eye->addComponent<Camera>();
    auto& sniper = k.addGun("sniper", true);
    sniper.scope = true;
    sniper.zoomFieldOfView = 15;
    k.frames(1);
    k.weapons->Zoom();
    EXPECT_TRUE(k.weapons->zoomed());
    EXPECT_FALSE(k.weapons->scoped());
    EXPECT_FLOAT_EQ(camera.fieldOfView, k.rifle->zoomFieldOfView);
    k.weapons->GunChange();  // changing guns comes out of the zoom
    EXPECT_FALSE(k.weapons->zoomed());
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60);
    k.weapons->Zoom();
    EXPECT_TRUE(k.weapons->scoped());
    EXPECT_FLOAT_EQ(camera.fieldOfView, 15);
    k.weapons->Zoom();
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60);
}

// The rounds as rounds / reserve: 3 / 2, a shot makes 2 / 2, the reload moves one round over for 3
// / 1, three shots leave 0 / 1, and the last reload can only reach 1 / 0.
TEST(PlayerControls, ReloadTopsTheMagazineUpFromTheReserveAndEndsByItself) {
    KitWorld k;
    k.rifle->magazineSize = k.rifle->rounds = 3;
    k.rifle->reserve = 2;
    k.rifle->reloadTime = 1;
    k.frames(1);
    k.weapons->Reload();  // full: nothing to do
    EXPECT_FALSE(k.rifle->reloading());
    k.shoot();
    EXPECT_EQ(k.rifle->rounds, 2);
    EXPECT_EQ(k.weapons->ammoLine(), "2 / 2");
    k.weapons->Reload();
    EXPECT_TRUE(k.rifle->reloading());
    EXPECT_EQ(k.weapons->ammoLine(), "reloading");
    long shots = k.rifle->shotsFired;
    k.shoot();  // no shot while reloading
    EXPECT_EQ(k.rifle->shotsFired, shots);
    // One frame more than the 60 of a one second reload, so rounding in the summed frame times
    // cannot leave it unfinished.
    k.frames(61);
    // Done without another shot or press: the one round lacking came from the reserve.
    EXPECT_FALSE(k.rifle->reloading());
    EXPECT_EQ(k.rifle->rounds, 3);
    EXPECT_EQ(k.rifle->reserve, 1);
    EXPECT_EQ(k.weapons->ammoLine(), "3 / 1");
    // All three shots must leave the gun: a round still in the magazine would make the count after
    // the reload 2 instead of 1.
    for (int i = 0; i < 3; ++i) k.shoot();
    k.weapons->Reload();
    k.frames(61);
    EXPECT_EQ(k.rifle->rounds, 1);  // the reserve had one round for an empty magazine
    EXPECT_EQ(k.rifle->reserve, 0);
    k.shoot();
    EXPECT_FALSE(k.rifle->reload());  // out, and nothing left to reload from
    k.rifle->reserve = -1;            // without end: a reload fills the magazine
    // reload() returns whether a reload began. With a negative reserve nothing is deducted, and
    // the ammo line shows the magazine alone.
    EXPECT_TRUE(k.rifle->reload());
    k.frames(61);
    EXPECT_EQ(k.rifle->rounds, 3);
    EXPECT_EQ(k.rifle->reserve, -1);
    EXPECT_EQ(k.weapons->ammoLine(), "3");
}

// Run and Crouch are toggles, so each is called a second time to get back to the normal walk
// before the next comparison.
TEST(PlayerControls, RunSpeedsUpCrouchLowersTheEyeSlowsAndSteadiesTheAim) {
    KitWorld k;
    auto* move = k.player->getComponent<kits::FpsController>();
    k.frames(30);  // settle on the floor
    float walk = walkOneSecond(k);
    move->Run();
    float run = walkOneSecond(k);
    EXPECT_GT(run, walk * 1.3f);
    move->Run();
    float eye = k.eye->transform().localPosition.y;
    k.world.input().setAxis("Vertical", 1);
    k.frames(1);
    // Both spreads are read with the walk axis held and no frame between them, so the crouch alone
    // accounts for the difference.
    float walkingSpread = k.weapons->spread();
    move->Crouch();
    EXPECT_LT(k.weapons->spread(), walkingSpread);
    k.world.input().setAxis("Vertical", 0);
    // No frame has run since Crouch(), so the eye has to drop within the call itself.
    EXPECT_LT(k.eye->transform().localPosition.y, eye);
    EXPECT_LT(walkOneSecond(k), walk * 0.7f);
    move->Crouch();
    EXPECT_FLOAT_EQ(k.eye->transform().localPosition.y, eye);
}

// Dropping selects another gun and leaves one GroundGun in the world. Picking up needs the player
// within reach of it, clears the dropped flag and puts the gun back in hand.
TEST(PlayerControls, DropPutsARentedGunDownAndPickUpTakesItBack) {
    KitWorld k;
    auto& smg = k.addGun("smg", true);
    k.rifle->droppable = false;
    k.frames(1);
    k.weapons->GunDrop();  // the free rifle stays in hand
    EXPECT_EQ(k.weapons->currentGun(), k.rifle);
    k.weapons->GunChange();  // past the pistol, which is not rented
    ASSERT_EQ(k.weapons->currentGun(), &smg);
    k.weapons->GunDrop();
    EXPECT_TRUE(smg.dropped);
    EXPECT_EQ(k.weapons->currentGun(), k.rifle);
    ASSERT_EQ(k.world.findObjectsOfType<kits::GroundGun>().size(), 1u);

    k.player->transform().setPosition({10, 1, 10});  // walked away: out of reach
    k.weapons->GunPickup();
    EXPECT_TRUE(smg.dropped);
    k.player->transform().setPosition({0, 1, 0});
    k.weapons->GunPickup();
    EXPECT_FALSE(smg.dropped);
    EXPECT_EQ(k.weapons->currentGun(), &smg);
    k.frames(1);
    EXPECT_TRUE(k.world.findObjectsOfType<kits::GroundGun>().empty());

    // A soldier's gun gives its magazines' rounds to the gun of its name.
    int before = k.rifle->reserve = 3;
    auto& lying = kits::dropGun(k.world, nullptr, {0, 1, 1});
    lying.gunName = "rifle";
    lying.magazines = 2;
    // The smg is in hand here, yet the rounds go to the rifle, because the gun is matched by
    // gunName. Two magazines are counted in the rifle's own magazineSize: with a size of 30, a
    // reserve of 3 would become 63.
    k.weapons->GunPickup();
    EXPECT_EQ(k.rifle->reserve, before + 2 * k.rifle->magazineSize);
}

// Each key stands for one control: it works while the control is shown and does nothing while
// the control is hidden.
struct KeyCase {
    // Becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
    const char* name;
    // Used three times: as the name of the created object, as the name bound in ControlKeys, and
    // to choose the check at the end of the test.
    const char* control;
    const char* key;
    // True holds the key down over all the frames, false presses it once.
    bool held;
};
using test_support::PrintTo;

class HiddenControlKeys : public testing::TestWithParam<KeyCase> {};

// The set-up gives each control something to change: a round missing for Reload, a gun lying near
// for GunPickup, a grenade to throw, health below full for HealthPack. The values are noted before
// the key goes down and compared after.
TEST_P(HiddenControlKeys, AKeyWorksOnlyWhileItsControlIsShown) {
    const KeyCase& c = GetParam();
    for (bool shown : {true, false}) {
        KitWorld k;
        auto& camera = k.eye->addComponent<Camera>();
        auto& smg = k.addGun("smg", true);
        auto& control = k.world.createObject(c.control);
        control.setActive(shown);
        k.player->addComponent<kits::ControlKeys>().bind(c.control, control.handle());
        k.frames(30);
        k.weapons->GunChange();  // the smg in hand, with a round gone
        k.weapons->Fire();
        auto& lying = kits::dropGun(k.world, nullptr, {0, 1, 1});
        lying.gunName = "smg";
        lying.magazines = 2;
        auto* move = k.player->getComponent<kits::FpsController>();
        glm::vec3 was = k.player->transform().position();
        long shots = smg.shotsFired;
        // The chained assignments set the game's value and keep the same number for the
        // comparison.
        int grenades = k.grenade->ammo = 1;
        int reserve = smg.reserve = 4;
        float eye = k.eye->transform().localPosition.y;
        float health = k.health->hitPoints = 50;
        int packs = 0;
        k.health->spendHealthPack = [&](float, float) { return ++packs > 0; };

        // Walking is read from the axis, so this case sets it besides pressing its key. While the
        // control is hidden, the axis must have no effect either.
        if (std::string(c.control) == "Movement") k.world.input().setAxis("Vertical", 1);
        if (c.held)
            k.world.input().holdKey(c.key, true);
        else
            k.world.input().pressKey(c.key);
        // A third of a second: long enough to walk more than half a metre, short enough that a
        // jump is still in the air.
        k.frames(20);
        // A control without a line below leaves changed false and so fails its shown case.
        std::string what = c.control;
        bool changed = false;
        if (what == "Fire") changed = smg.shotsFired != shots;
        if (what == "Zoom") changed = camera.fieldOfView != 60;
        if (what == "GunChange") changed = k.weapons->currentGun() != &smg;
        if (what == "Gernade") changed = k.grenade->ammo != grenades;
        // A reload counts whether it is still under way or has already drawn on the reserve.
        if (what == "Reload") changed = smg.reloading() || smg.reserve != reserve;
        if (what == "GunPickup") changed = smg.reserve != reserve;
        if (what == "GunDrop") changed = smg.dropped;
        if (what == "Crouch") changed = k.eye->transform().localPosition.y != eye;
        if (what == "Run") changed = move->running();
        if (what == "Jump") changed = k.player->transform().position().y > was.y + 0.1f;
        if (what == "Movement") changed = k.player->transform().position().z > was.z + 0.5f;
        if (what == "HealthPack") changed = k.health->hitPoints != health;
        EXPECT_EQ(changed, shown) << c.name << (shown ? " shown" : " hidden");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HiddenControlKeys,
    testing::Values(
        KeyCase{"fire", "Fire", "f", true}, KeyCase{"zoom", "Zoom", "z", false},
        KeyCase{"change", "GunChange", "q", false}, KeyCase{"grenade", "Gernade", "g", false},
        KeyCase{"reload", "Reload", "r", false}, KeyCase{"pickup", "GunPickup", "e", false},
        KeyCase{"drop", "GunDrop", "x", false}, KeyCase{"crouch", "Crouch", "c", false},
        KeyCase{"run", "Run", "left shift", true}, KeyCase{"jump", "Jump", "space", false},
        KeyCase{"move", "Movement", "w", false}, KeyCase{"health", "HealthPack", "h", false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });
