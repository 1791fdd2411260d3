#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/physics/navigation.h"

using namespace engine;

namespace {

float flatDistance(const GameObject& a, const GameObject& b) {
    glm::vec3 d = a.transform().position() - b.transform().position();
    d.y = 0;
    return glm::length(d);
}

// A soldier 10 units ahead of the player, facing them, in range and firing five times a second
// for one point a shot.
kits::Enemy& shooterAhead(KitWorld& k) {
    auto& e = k.enemy(0, 10);
    e.transform().setEulerAngles({0, 180, 0});
    e.range = 40;
    e.fireInterval = 0.2f;
    e.damage = 1;
    return e;
}

}  // namespace

TEST(EnemyCrowd, SoldiersPlacedOnOnePointSpreadOutAndNeverOverlapInAMinute) {
    KitWorld k;
    std::vector<kits::Enemy*> squad;
    for (int i = 0; i < 6; ++i) {
        auto& e = k.enemy(0.1f * float(i), 20);
        e.speed = 3;
        e.damage = 0;
        e.range = 12;
        e.transform().setEulerAngles({0, 180, 0});
        squad.push_back(&e);
    }
    float closest = 1e9f;
    for (int second = 0; second < 60; ++second) {
        k.frames(60);
        if (second < 3) continue;  // they start stacked and need a moment to part
        for (std::size_t a = 0; a < squad.size(); ++a)
            for (std::size_t b = a + 1; b < squad.size(); ++b)
                closest =
                    std::min(closest, flatDistance(squad[a]->gameObject(), squad[b]->gameObject()));
    }
    EXPECT_GE(closest, 0.95f);  // two bodies of radius 0.5 side by side
    for (kits::Enemy* e : squad) EXPECT_EQ(e->state(), kits::EnemyState::Attack);
}

TEST(EnemyPerception, ShotFromBeyondItsSightRangeItTurnsAndComes) {
    KitWorld k;
    auto& e = k.enemy(0, 80);  // facing away, far beyond its sight
    e.speed = 4;
    k.frames(30);
    EXPECT_FALSE(e.seesTarget());
    EXPECT_NE(e.state(), kits::EnemyState::Attack);
    k.shoot();
    ASSERT_LT(e.hitPoints, 100);
    k.frames(2);
    EXPECT_EQ(e.state(), kits::EnemyState::Alert);
    k.frames(60 * 8);
    EXPECT_LT(flatDistance(e.gameObject(), *k.player), 60);
    EXPECT_EQ(e.state(), kits::EnemyState::Attack);
}

TEST(EnemyPerception, SightNeedsTheFieldOfViewAndAClearLineHearingHasARadius) {
    KitWorld k;
    auto& behind = k.enemy(0, 20);  // faces +z: the player at the origin is behind it
    auto& facing = k.enemy(10, 20);
    facing.transform().setEulerAngles({0, 180, 0});
    auto& hidden = k.enemy(-10, 20);
    hidden.transform().setEulerAngles({0, 180, 0});
    k.wall({-10, 1, 15}, {30, 4, 1});
    auto& far = k.enemy(30, 70);
    k.frames(30);
    EXPECT_FALSE(behind.seesTarget());
    EXPECT_TRUE(facing.seesTarget());
    EXPECT_FALSE(hidden.seesTarget());

    k.player->transform().setEulerAngles({0, 90, 0});  // shoots at nothing
    k.shoot();
    k.frames(1);
    EXPECT_EQ(behind.state(), kits::EnemyState::Alert);  // heard it
    EXPECT_NE(far.state(), kits::EnemyState::Alert);     // too far to hear
}

TEST(EnemyShots, CoverBlocksThemAndTheyMissMoreFarOffAndAtAMovingTarget) {
    KitWorld k;
    kits::Enemy& e = shooterAhead(k);
    k.frames(30);
    float still = e.hitChance();
    k.world.input().setAxis("Horizontal", 1);
    k.frames(30);
    EXPECT_LT(e.hitChance(), still);
    k.world.input().setAxis("Horizontal", 0);

    auto& far = k.enemy(0, 35);
    far.transform().setEulerAngles({0, 180, 0});
    far.range = 40;
    k.frames(90);
    EXPECT_LT(far.hitChance(), e.hitChance());

    // Behind a wall the player takes no hits, however long they shoot.
    k.world.destroy(far.gameObject());
    k.wall({0, 1, 2}, {30, 6, 1});
    k.frames(2);
    float hp = k.health->hitPoints;
    e.speed = 0;
    k.frames(60 * 5);
    EXPECT_FLOAT_EQ(k.health->hitPoints, hp);
}

TEST(EnemyShots, ARayLeavesTheBodyItStartsInsideAndSkipsTheShooter) {
    KitWorld k;
    auto& shooter = k.enemy(0, 10);
    auto& neighbour = k.enemy(0.3f, 10);  // standing inside each other
    glm::vec3 from = shooter.transform().position() + glm::vec3(0, 0.6f, 0);
    auto hit = Physics::raycast(k.world, from, k.player->transform().position() - from, 50,
                                &shooter.gameObject());
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), k.player);
    (void)neighbour;
}

// Each shot is told as it is fired, with where it went and whether it struck: what the player
// is shown and hears follows these, so the record must match the damage dealt.
TEST(EnemyShots, EachShotIsRecordedWithItsEndAndWhetherItStruck) {
    KitWorld k;
    kits::Enemy& e = shooterAhead(k);
    std::vector<kits::Enemy::Shot> told;
    e.onShot.add([&](const kits::Enemy::Shot& s) { told.push_back(s); });
    int struck = 0;
    float hp = k.health->hitPoints;
    for (int i = 0; i < 60 * 4; ++i) {
        const long before = e.shotsFired();
        k.frames(1);
        if (e.shotsFired() == before) continue;
        ASSERT_EQ(e.shotsFired(), before + 1);
        const bool hurt = k.health->hitPoints < hp;
        EXPECT_EQ(e.lastShot().hit, hurt) << "shot " << e.shotsFired();
        struck += hurt;
        hp = k.health->hitPoints;
    }
    ASSERT_EQ(long(told.size()), e.shotsFired());
    ASSERT_GE(told.size(), 10u);
    EXPECT_GT(struck, 0);
    EXPECT_LT(struck, int(told.size()));  // some miss at this range
    for (const auto& s : told) {
        EXPECT_NEAR(s.from.z, 10, 0.6f);  // from the soldier
        // A hit ends on the player's body; a miss flies on past it.
        const float off = glm::distance(s.to, k.player->transform().position());
        if (s.hit)
            EXPECT_LT(off, 1.5f);
        else
            EXPECT_GT(glm::distance(s.to, s.from), 10.5f);
    }
}

// The map marker names the soldier's kind, never its object.
TEST(EnemyKinds, TheMarkerLabelIsTheKindsShownName) {
    KitWorld k;
    auto& trooper = k.enemy(0, 10);
    auto& rifleman = k.enemy<kits::SecondKitEnemy>(5, 10);
    trooper.gameObject().name = "Enemy3";
    for (auto [e, shown] :
         {std::pair<kits::Enemy*, const char*>{&trooper, "Trooper"}, {&rifleman, "Rifleman"}}) {
        auto* marker = e->gameObject().getComponentInChildren<kits::EnemyMarker>();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->marker().label, shown);
    }
}

TEST(EnemyKinds, TheSecondKitTakesCoverWhenBadlyHurtAndDropsItsGun) {
    KitWorld k;
    auto& e = k.enemy<kits::SecondKitEnemy>(0, 14, 40);  // one shot takes it below half
    e.transform().setEulerAngles({0, 180, 0});
    e.speed = 4;
    k.wall({4, 1, 18}, {2, 3, 2});
    k.frames(10);
    k.shoot();
    k.frames(1);
    EXPECT_EQ(e.state(), kits::EnemyState::TakeCover);
    k.frames(60 * 4);
    // Behind the box, out of the player's line.
    glm::vec3 from = k.eye->transform().position();
    auto hit = Physics::raycast(k.world, from, e.transform().position() - from, 100, k.player);
    ASSERT_TRUE(hit);
    EXPECT_NE(&hit->collider->gameObject(), &e.gameObject());

    e.applyDamage(5000);
    auto dropped = k.world.findObjectsOfType<kits::GroundGun>();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_GT(dropped[0]->magazines, 0);
}

TEST(Navigation, PathsGoRoundAWallAndTheMeshHasNoGroundInsideIt) {
    std::vector<Bounds> boxes{{{-20, -1, -20}, {20, 0, 20}}, {{-6, 0, -0.5f}, {6, 3, 0.5f}}};
    auto mesh = NavMesh::build(boxes);
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygonCount(), 0);
    auto path = mesh->path({0, 0, -5}, {0, 0, 5});
    ASSERT_GE(path.size(), 3u);  // it turns at least once
    for (const glm::vec3& p : path) EXPECT_FALSE(std::abs(p.x) < 6 && std::abs(p.z) < 0.5f);
    auto inside = mesh->nearest({0, 0, 0}, {0.2f, 0.5f, 0.2f});
    EXPECT_FALSE(inside);
    EXPECT_FALSE(NavMesh::build({}));
}
