#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "kits/grenade.h"
#include "platform/engine/random.h"

using namespace engine;

TEST(Shots, HitsCountAnyColliderAndDamageOnlyWhatCanBeHurt) {
    KitWorld k;
    int hits = 0;
    k.weapons->onShotHit.add([&] { ++hits; });
    k.frames(1);
    k.shoot();  // straight ahead: nothing there
    EXPECT_EQ(hits, 0);

    auto& e = k.enemy(0, 10);
    k.shoot();
    EXPECT_EQ(hits, 1);
    EXPECT_FLOAT_EQ(e.hitPoints, 100 - k.rifle->damage);

    k.player->transform().setEulerAngles({0, 180, 0});
    k.wall({0, 1, -8}, {4, 4, 1});
    k.shoot();
    EXPECT_EQ(hits, 2);
    EXPECT_FLOAT_EQ(e.hitPoints, 100 - k.rifle->damage);
}

TEST(Shots, AGunFiresOncePerIntervalAndNotAtAllWhileFrozenOrUnavailable) {
    KitWorld k;
    int hits = 0;
    k.weapons->onShotHit.add([&] { ++hits; });
    k.enemy(0, 10, 1000);
    k.frames(1);
    k.weapons->Fire();
    k.weapons->Fire();
    EXPECT_EQ(hits, 1);

    k.world.clock().setTimeScale(0);
    k.frames(30);
    k.weapons->Fire();
    k.weapons->Gernade();
    EXPECT_EQ(hits, 1);
    k.world.clock().setTimeScale(1);

    k.rifle->haveWeapon = false;
    k.shoot();
    EXPECT_EQ(hits, 1);
}

TEST(Shots, GunChangeCyclesThroughAvailableGunsAndShowsTheSelectedOne) {
    KitWorld k;
    k.addGun("sniper", true);
    k.frames(1);
    EXPECT_EQ(k.weapons->currentGun()->displayName, "rifle");
    EXPECT_FALSE(k.world.find("pistol"));
    k.weapons->GunChange();  // the pistol is not rented: skipped
    EXPECT_EQ(k.weapons->currentGun()->displayName, "sniper");
    EXPECT_TRUE(k.world.find("sniper"));
    EXPECT_FALSE(k.world.find("rifle"));
    k.weapons->guns[1]->haveWeapon = true;
    k.weapons->GunChange();
    EXPECT_EQ(k.weapons->currentGun()->displayName, "rifle");
    k.weapons->GunChange();
    EXPECT_EQ(k.weapons->currentGun()->displayName, "pistol");
}

TEST(Enemies, DieOnceAndTheFirstKitTakesItsMarkerOffAtOnce) {
    KitWorld k;
    auto& front = k.enemy(0, 10, 40);
    auto& behind = k.enemy(0, 20, 40);
    int deaths = 0;
    front.onDeath.add([&] { ++deaths; });
    k.frames(1);
    k.shoot();
    k.shoot();
    EXPECT_TRUE(front.dead());
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(front.gameObject().findChild("MapMarker"));
    front.applyDamage(100);
    EXPECT_EQ(deaths, 1);

    k.shoot();  // the dead body no longer stops shots
    EXPECT_LT(behind.hitPoints, 40);
    EXPECT_TRUE(front.gameObject().activeSelf());
    k.frames(60 * 4);
    EXPECT_FALSE(front.gameObject().activeSelf());
}

TEST(Enemies, TheSecondKitPaysItsOwnBountyAndShowsTheBalance) {
    KitWorld k;
    int coins = 500;
    auto& text = k.world.createObject("coinText").addComponent<Text>();
    auto& a = k.world.createObject("rewardA");
    auto& b = k.world.createObject("rewardB");
    a.setActive(false);
    b.setActive(false);
    for (int round = 0; round < 20; ++round) {
        auto& e = k.enemy<kits::SecondKitEnemy>(0, 10, 10);
        e.readCoins = [&] { return coins; };
        e.writeCoins = [&](int c) { coins = c; };
        e.coinText = handle(text);
        e.rewardObjects = {a.handle(), b.handle()};
        int deaths = 0;
        e.onDeath.add([&] { ++deaths; });
        k.frames(1);
        EXPECT_EQ(text.text, std::to_string(coins));
        int before = coins;
        e.applyDamage(10);
        EXPECT_EQ(deaths, 1);
        EXPECT_GE(coins - before, 100);
        EXPECT_LE(coins - before, 199);
        EXPECT_EQ(text.text, std::to_string(coins));
        EXPECT_TRUE(a.activeSelf() || b.activeSelf());
        a.setActive(false);
        b.setActive(false);
        k.world.destroy(e.gameObject());
    }
}

TEST(Enemies, WalkToTheirTargetStopShortAndShootWhenInRange) {
    KitWorld k;
    auto& e = k.enemy(0, 30);
    e.transform().setEulerAngles({0, 180, 0});  // facing the player
    e.speed = 5;
    e.range = 12;
    e.stopDistance = 6;
    e.damage = 10;
    e.fireInterval = 0.5f;
    k.frames(60);
    EXPECT_FLOAT_EQ(k.health->hitPoints, 100);  // still out of range
    k.frames(60 * 5);
    // It comes in from one side, so it ends beside the straight line, at its stop distance.
    EXPECT_NEAR(glm::length(e.transform().position() - k.player->transform().position()), 6, 0.5f);
    EXPECT_LT(k.health->hitPoints, 100);

    // A wall between them blocks its shots.
    float hp = k.health->hitPoints;
    k.wall({0, 1, e.transform().position().z / 2}, {16, 4, 1});
    k.frames(120);
    EXPECT_FLOAT_EQ(k.health->hitPoints, hp);
}

TEST(Grenades, AThrowNeedsAGrenadeAndTheBlastHurtsWithinItsRadiusOnly) {
    KitWorld k;
    int throws = 0;
    k.weapons->onGrenadeThrown.add([&] { ++throws; });
    // Thrown level from the eye, the shell lands about ten metres out and slides on a little.
    auto& nearby = k.enemy(0, 12, 100);
    auto& far = k.enemy(0, 40, 100);
    k.frames(1);
    k.weapons->Gernade();
    EXPECT_EQ(throws, 0);
    EXPECT_FALSE(k.world.find("grenade"));

    k.grenade->ammo = 1;
    k.weapons->Gernade();
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(k.grenade->ammo, 0);
    ASSERT_TRUE(k.world.find("grenade"));
    k.frames(int(k.grenade->fuse * 60) + 5);
    EXPECT_FALSE(k.world.find("grenade"));
    EXPECT_TRUE(nearby.dead());
    EXPECT_FLOAT_EQ(far.hitPoints, 100);
    EXPECT_FLOAT_EQ(k.health->hitPoints, 100);  // thrown well clear of the thrower
}

// Thrown straight at a wall some way ahead of the player's centre: where the shell comes to rest
// and what its blast leaves of the thrower's 100 hit points. A wall right at the body still
// takes the shell at its face (it never starts beyond the wall); a wall at arm's length is
// deadly, one at three metres hurts but is no suicide.
struct WallThrowCase {
    std::string name;
    float wall;      // distance from the player's centre to the wall's face
    float restFrom;  // the shell rests between these distances ahead
    float restTo;
    float hpAtLeast;  // the thrower keeps at least / at most these hit points
    float hpAtMost;
};
void PrintTo(const WallThrowCase& c, std::ostream* os) { *os << c.name; }

class GrenadeAtAWall : public ::testing::TestWithParam<WallThrowCase> {};

TEST_P(GrenadeAtAWall, RestsAtTheWallsFootOnTheThrowersSide) {
    const WallThrowCase& c = GetParam();
    KitWorld k;
    k.wall({0, 2, c.wall + 0.5f}, {10, 4, 1});
    k.frames(1);
    k.grenade->ammo = 1;
    k.weapons->Gernade();
    glm::vec3 rest{0.0f};
    for (int i = 0; i < int(k.grenade->fuse * 60) + 5; ++i) {
        if (auto* g = k.world.find("grenade")) rest = g->transform().position();
        k.frames(1);
    }
    EXPECT_FALSE(k.world.find("grenade"));
    EXPECT_GE(rest.z, c.restFrom);
    EXPECT_LE(rest.z, c.restTo);
    EXPECT_NEAR(rest.y, 0.15f, 0.01f);  // on the floor
    EXPECT_GE(k.health->hitPoints, c.hpAtLeast);
    EXPECT_LE(k.health->hitPoints, c.hpAtMost);
}

INSTANTIATE_TEST_SUITE_P(Throws, GrenadeAtAWall,
                         ::testing::Values(WallThrowCase{"HuggingTheWall", 0.6f, 0.3f, 0.45f, 0, 1},
                                           WallThrowCase{"OneMetre", 1.0f, 0.8f, 0.86f, 0, 1},
                                           WallThrowCase{"ThreeMetres", 3.0f, 2.8f, 2.86f, 35, 60},
                                           WallThrowCase{"FiveMetres", 5.0f, 4.8f, 4.86f, 80, 99}),
                         [](const auto& info) { return info.param.name; });

TEST(Grenades, AWallBetweenTheBurstAndAVictimShieldsIt) {
    KitWorld k;
    auto& open = k.enemy(3, 4, 100);
    auto& behind = k.enemy(-3, 4, 100);
    k.wall({-1.5f, 1, 4}, {1, 2, 4});  // between the burst and the soldier on the left only
    engine::GameObject& g = k.world.createObject("grenade");
    g.transform().setPosition({0, 0.15f, 4});
    auto& live = g.addComponent<kits::Grenade>();
    // Measured to the nearest side of each body: 2.5 m to the soldier, 3.5 m to the player.
    const float soldierLoss = live.damageAt(2.5f), playerLoss = live.damageAt(3.5f);
    EXPECT_GT(soldierLoss, playerLoss);
    EXPECT_GT(playerLoss, 0);
    k.frames(1);
    live.explode();
    k.frames(1);
    EXPECT_NEAR(open.hitPoints, 100 - soldierLoss, 0.01f);
    EXPECT_FLOAT_EQ(behind.hitPoints, 100);
    EXPECT_NEAR(k.health->hitPoints, 100 - playerLoss, 0.01f);
}

TEST(PlayerHealth, LowHealthIsReportedEveryFrameAtOneOrBelow) {
    struct Case {
        float hp;
        int reports;
    };
    for (Case c : {Case{1.5f, 0}, Case{1.0f, 3}, Case{0.0f, 3}}) {
        KitWorld k;
        int reports = 0;
        k.health->onHealthLow.add([&] { ++reports; });
        k.health->hitPoints = c.hp;
        k.frames(3);
        EXPECT_EQ(reports, c.reports) << c.hp;
    }
}

TEST(PlayerHealth, APackRestoresFullHealthOnlyWhenTheGameSpendsOne) {
    KitWorld k;
    int packs = 1;
    k.health->healthPackCount = [&] { return packs; };
    k.health->spendHealthPack = [&](float hp, float full) {
        if (hp >= full || packs < 1) return false;
        --packs;
        return true;
    };
    auto& text = k.world.createObject("packs").addComponent<Text>();
    k.health->healthPackText = handle(text);
    k.health->HealthPack();  // full health: nothing spent
    EXPECT_EQ(packs, 1);
    k.health->applyDamage(60);
    k.health->HealthPack();
    EXPECT_FLOAT_EQ(k.health->hitPoints, 100);
    EXPECT_EQ(packs, 0);
    k.health->applyDamage(60);
    k.health->HealthPack();
    EXPECT_FLOAT_EQ(k.health->hitPoints, 40);
    k.frames(1);
    EXPECT_EQ(text.text, "0");
}

TEST(Movement, AxesWalkAndTurnTheBodyAndTheFloorHoldsIt) {
    KitWorld k;
    k.world.input().setAxis("Vertical", 1);
    k.frames(60);
    glm::vec3 p = k.player->transform().position();
    EXPECT_NEAR(p.z, 5, 0.3f);
    EXPECT_NEAR(p.y, 1, 0.05f);
    k.world.input().setAxis("Vertical", 0);
    k.world.input().setAxis("Mouse X", 0.75f);
    k.frames(60);
    EXPECT_NEAR(k.player->transform().eulerAngles().y, 90, 1);
}
