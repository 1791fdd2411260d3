#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "kits/grenade.h"
#include "platform/engine/random.h"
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

TEST(EnemyPerception, SightNeedsTheFieldOfViewAndAClearLine) {
    KitWorld k;
    auto& behind = k.enemy(0, 20);  // faces +z: the player at the origin is behind it
    auto& facing = k.enemy(10, 20);
    facing.transform().setEulerAngles({0, 180, 0});
    auto& hidden = k.enemy(-10, 20);
    hidden.transform().setEulerAngles({0, 180, 0});
    k.wall({-10, 1, 15}, {30, 4, 1});
    k.frames(60);
    EXPECT_FALSE(behind.seesTarget());
    EXPECT_TRUE(facing.seesTarget());
    EXPECT_FALSE(hidden.seesTarget());
}

// A shot carries 32 units over open ground and a quarter of that through a wall, a blast
// further: soldiers out of earshot or behind walls stay calm, so a fight stays local.
TEST(EnemyPerception, AShotIsHeardNearbyAndThroughAWallButNotAcrossTheMap) {
    struct Case {
        const char* where;
        glm::vec2 at;    // where the soldier stands, the noise being at the origin
        glm::vec3 wall;  // the centre of a wall between them, if any (y 0: none)
        float loudness;
        bool heard;
    };
    const Case cases[] = {
        {"in the open, 20 away", {20, 0}, {0, 0, 0}, kits::kShotLoudness, true},
        {"in the open, 40 away", {-40, 0}, {0, 0, 0}, kits::kShotLoudness, false},
        {"a blast, 45 away", {-45, 0}, {0, 0, 0}, kits::kBlastLoudness, true},
        {"behind a wall, 6 away", {0, 6}, {0, 1, 3}, kits::kShotLoudness, true},
        {"behind a wall, 14 away", {0, 14}, {0, 1, 3}, kits::kShotLoudness, false},
        {"behind two walls, 6 away", {0, 6}, {0, 1, 3}, kits::kShotLoudness, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        KitWorld k;
        if (c.wall.y > 0) k.wall(c.wall, {6, 4, 0.5f});
        if (std::string(c.where).find("two") != std::string::npos)
            k.wall(c.wall + glm::vec3(0, 0, 1.5f), {6, 4, 0.5f});
        auto& e = k.enemy(c.at.x, c.at.y);
        // It looks away from the noise, so only its ears can tell.
        e.transform().lookAt(e.transform().position() + glm::vec3(c.at.x, 0, c.at.y));
        k.player->transform().setPosition({0, 1, -60});  // far out of sight
        k.frames(2);
        kits::makeNoise(k.world, {0, 1, 0}, c.loudness);
        k.frames(1);
        EXPECT_EQ(e.state() == kits::EnemyState::Alert, c.heard);
        if (c.heard) {
            // Heard, it knows roughly where the noise was, never where the player is.
            glm::vec3 guess = e.lastKnownPosition();
            EXPECT_LT(glm::length(glm::vec2(guess.x, guess.z)), 0.1f * glm::length(c.at) + 0.7f);
        }
    }
}

// The player's own shot goes through the same ears.
TEST(EnemyPerception, ThePlayersShotAlertsOnlyThoseInEarshot) {
    KitWorld k;
    k.player->transform().setEulerAngles({0, 90, 0});  // shoots at nothing
    auto& near = k.enemy(0, -15);
    auto& far = k.enemy(30, 70);
    k.frames(2);
    k.shoot();
    k.frames(1);
    EXPECT_EQ(near.state(), kits::EnemyState::Alert);
    EXPECT_NE(far.state(), kits::EnemyState::Alert);
}

// From the moment the player steps into view a soldier takes its kind's reaction time to see
// them, and then fires only once it has turned to face them, turning no faster than its rate.
TEST(EnemyPerception, ReactionTimeAndTurnRateByKind) {
    for (int kind = 1; kind <= 2; ++kind) {
        SCOPED_TRACE(kind == 1 ? "Trooper" : "Rifleman");
        {
            KitWorld k;
            kits::Enemy& e = kind == 1 ? static_cast<kits::Enemy&>(k.enemy(0, 10))
                                       : k.enemy<kits::SecondKitEnemy>(0, 10);
            EXPECT_GE(e.reactionTime, 0.2f);
            EXPECT_LE(e.reactionTime, 0.6f);
            e.transform().setEulerAngles({0, 180, 0});
            GameObject& screen = k.wall({0, 1, 5}, {6, 4, 0.5f});
            k.frames(30);
            ASSERT_FALSE(e.seesTarget());
            screen.setActive(false);
            int frames = 0;
            while (!e.seesTarget() && frames < 120) k.frames(1), ++frames;
            const float took = float(frames) / 60;
            EXPECT_GE(took, e.reactionTime);
            EXPECT_LE(took, e.reactionTime + 0.1f + 2.0f / 60);  // and at most one look late
            // Lost for a moment and back: no fresh reaction.
            screen.setActive(true);
            k.frames(12);
            ASSERT_FALSE(e.seesTarget());
            screen.setActive(false);
            k.frames(8);
            EXPECT_TRUE(e.seesTarget());
        }
        {
            KitWorld k;
            kits::Enemy& e = kind == 1 ? static_cast<kits::Enemy&>(k.enemy(0, 10))
                                       : k.enemy<kits::SecondKitEnemy>(0, 10);
            EXPECT_LE(e.turnRate, 360.0f);
            e.range = 40;
            e.fireInterval = 0.1f;
            k.frames(30);      // faces away: the player is behind it
            e.applyDamage(1);  // the hit gives the player away
            auto heading = [&] {
                glm::vec3 f = e.transform().forward();
                return glm::degrees(std::atan2(f.x, f.z));
            };
            float was = heading(), turned = 0;
            double firstShot = -1;
            for (int i = 1; i <= 120; ++i) {
                k.frames(1);
                float step = std::abs(std::remainder(heading() - was, 360.0f));
                EXPECT_LE(step, e.turnRate / 60 + 0.01f) << "frame " << i;
                turned += step;
                was = heading();
                if (firstShot < 0 && e.shotsFired() > 0) firstShot = i / 60.0;
            }
            EXPECT_NEAR(turned, 180, 1.0f);
            ASSERT_GT(firstShot, 0);
            // Half a turn at its rate, less the cone it fires in, at the least.
            EXPECT_GE(firstShot, (180 - 10) / e.turnRate);
        }
    }
}

// A soldier who has no sign of the player goes out to search in the end, but only from what it
// knows: where the hidden player really is changes nothing it does. Its search widens with time
// and every place it heads for is on the walkable ground.
TEST(EnemySearch, WithoutASignItSearchesTheSameWhereverThePlayerHides) {
    const glm::vec3 hides[] = {{-30, 1, 30}, {30, 1, -30}};
    std::vector<std::vector<glm::vec3>> walked(2);
    for (int run = 0; run < 2; ++run) {
        KitWorld k;
        Random::seed(7);
        // Two closed huts, the same in both runs; the player hides in one of them.
        for (const glm::vec3& hut : hides)
            for (glm::vec3 side : {glm::vec3(2, 0, 0), glm::vec3(-2, 0, 0)}) {
                k.wall(hut + side, {0.5f, 4, 4.5f});
                k.wall(hut + glm::vec3(side.z, 0, side.x), {4.5f, 4, 0.5f});
            }
        k.player->transform().setPosition(hides[run]);
        auto& e = k.enemy(0, 0);
        e.speed = 3;
        e.huntAfter = 5;
        float radiusEarly = 0;
        for (int second = 1; second <= 90; ++second) {
            k.frames(60);
            walked[run].push_back(e.transform().position());
            if (second == 10) radiusEarly = e.searchRadius();
            glm::vec3 goal = e.walkGoal();
            const NavMesh* mesh = Navigation::of(k.world, nullptr).mesh();
            ASSERT_NE(mesh, nullptr);
            EXPECT_TRUE(mesh->nearest(goal - glm::vec3(0, 1, 0), {0.3f, 1.5f, 0.3f}))
                << "a search goal off the mesh at " << goal.x << ", " << goal.z;
            ASSERT_FALSE(e.seesTarget());
        }
        EXPECT_EQ(e.state(), kits::EnemyState::Search);
        EXPECT_GT(e.searchRadius(), radiusEarly);
    }
    float furthest = 0;
    for (std::size_t i = 0; i < walked[0].size(); ++i) {
        EXPECT_LT(glm::distance(walked[0][i], walked[1][i]), 1e-3f) << "second " << i + 1;
        furthest = std::max(furthest, glm::length(walked[0][i]));
    }
    EXPECT_GT(furthest, 10) << "it went out to search";
}

// What it heard last is where its search starts: it hunts round the noise, not the player.
TEST(EnemySearch, ItSearchesRoundTheLastSignNotThePlayer) {
    KitWorld k;
    k.player->transform().setPosition({40, 1, 40});
    k.wall({40, 1, 37}, {6, 4, 0.5f});  // the player stays out of its sight
    auto& e = k.enemy(-20, -20);
    e.speed = 3;
    k.frames(2);
    const glm::vec3 noise{-10, 1, -10};
    kits::makeNoise(k.world, noise);
    float closest = 1e9f;
    for (int i = 0; i < 60 * 30; ++i) {
        k.frames(1);
        if (e.state() == kits::EnemyState::Search) {
            EXPECT_LE(glm::distance(e.walkGoal(), e.lastKnownPosition()), e.searchRadius() + 1.0f);
        }
        closest = std::min(closest, flatDistance(e.gameObject(), *k.player));
    }
    EXPECT_LT(glm::distance(e.lastKnownPosition(), noise), 3.0f);
    EXPECT_GT(closest, 30);
}

// A player who keeps behind the same cover while a grenadier knows where gets a grenade, lobbed
// over the cover to burst by them; a player who keeps moving, or a soldier without grenades,
// gets none.
TEST(EnemySquad, AGrenadeComesForAPlayerWhoStaysBehindTheSameCover) {
    struct Case {
        const char* what;
        int grenades;
        bool moves;
        bool thrown;
    };
    for (const Case c : {Case{"a camper", 1, false, true}, Case{"a runner", 1, true, false},
                         Case{"no grenades", 0, false, false}}) {
        SCOPED_TRACE(c.what);
        KitWorld k;
        k.wall({0, 1, 3}, {6, 2.4f, 0.5f});  // cover between the player and the soldier
        auto& e = k.enemy(0, 7);             // near enough to hear a shot through the cover
        e.transform().setEulerAngles({0, 180, 0});
        e.role = kits::EnemyRole::Grenadier;
        e.grenades = c.grenades;
        e.campTime = 4;
        e.magazine = 0;  // no reloads in the way
        std::vector<std::string> called;
        e.onCallOut.add([&](const std::string& line) { called.push_back(line); });
        const float hp = k.health->hitPoints;
        double thrownAt = -1;
        glm::vec3 burst{1e9f};
        for (int i = 0; i < 60 * 12; ++i) {
            if (c.moves && i % 90 == 0)  // a few steps to a new spot every second and a half
                k.player->transform().setPosition({(i / 90) % 2 ? 2.0f : -2.0f, 1, 0});
            // The soldier keeps getting signs of the player: it hears each shot.
            if (i % 30 == 0) kits::makeNoise(k.world, k.player->transform().position());
            k.frames(1);
            for (kits::Grenade* g : k.world.findObjectsOfType<kits::Grenade>()) {
                if (thrownAt < 0) thrownAt = i / 60.0;
                burst = g->transform().position();
            }
        }
        EXPECT_EQ(e.grenadesThrown() > 0, c.thrown);
        if (!c.thrown) continue;
        EXPECT_GE(thrownAt, e.campTime);
        EXPECT_EQ(std::count(called.begin(), called.end(), "Grenade!"), 1);
        // It came down by the player, beyond the cover, and hurt them.
        EXPECT_LT(glm::distance(glm::vec2(burst.x, burst.z), glm::vec2(0, 0)), 2.0f);
        EXPECT_LT(k.health->hitPoints, hp);
    }
}

// Soldiers tell their squad what they do: an empty magazine is called and reloaded, with a
// pause in the firing; a fallen soldier is called by the nearest of its squad, not by soldiers
// of another squad.
TEST(EnemySquad, ReloadsAndLossesAreCalledOut) {
    KitWorld k;
    kits::Enemy& e = shooterAhead(k);
    e.magazine = 5;
    e.reloadTime = 1.5f;
    std::vector<std::string> called;
    e.onCallOut.add([&](const std::string& line) { called.push_back(line); });
    while (e.shotsFired() < 5) k.frames(1);
    ASSERT_EQ(called, std::vector<std::string>{"Reloading!"});
    EXPECT_TRUE(e.reloading());
    k.frames(60);
    EXPECT_EQ(e.shotsFired(), 5);  // still reloading
    k.frames(40);
    EXPECT_GT(e.shotsFired(), 5);

    auto& mate = k.enemy(3, 10);
    auto& far = k.enemy(-12, 10);
    auto& other = k.enemy(4, 11);
    e.squad = mate.squad = far.squad = 1;
    other.squad = 2;
    k.frames(1);
    mate.applyDamage(1e6f);
    EXPECT_EQ(e.lastCallOut(), "Man down!");
    EXPECT_EQ(far.callOuts(), 0);
    EXPECT_EQ(other.callOuts(), 0);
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
    EXPECT_FALSE(NavMesh::build(std::vector<Bounds>{}));
}

TEST(EnemyCover, SpotsArePlacedOnesAndOnesFoundBesideTheWallsOnTheWalkableGround) {
    KitWorld k;
    k.wall({0, 1.5f, 10}, {6, 3, 2});
    k.wall({-8, 0.25f, 0}, {2, 0.5f, 2});  // a kerb hides nobody
    auto& cover = kits::CoverSpots::of(k.world, nullptr);
    cover.placed = {{9, 1, 9}};
    const auto& spots = cover.spots();
    ASSERT_GE(spots.size(), 7u);  // at least one on each face
    EXPECT_EQ(spots[0], glm::vec3(9, 1, 9));
    const glm::vec3 eye = k.eye->transform().position();
    int behind = 0;
    for (std::size_t i = 1; i < spots.size(); ++i) {
        const glm::vec3& s = spots[i];
        // Beside the tall box, a step out from one of its faces, standing on the floor.
        float dx = std::max(std::abs(s.x) - 3, 0.0f), dz = std::max(std::abs(s.z - 10) - 1, 0.0f);
        EXPECT_NEAR(std::max(dx, dz), 1.4f, 0.5f) << s.x << "," << s.z;
        EXPECT_NEAR(s.y, 1.0f, 0.3f);
        if (cover.blocked(s, eye)) {
            ++behind;
            EXPECT_GT(s.z, 10.0f);
        }
    }
    EXPECT_GE(behind, 1);
    EXPECT_FALSE(cover.blocked({0, 1, 8}, eye));
}

namespace {

// Pillars that hide a body, in rows between the player at the origin and a soldier 34 units
// off, who sees the player from the start.
template <class E>
E& soldierAcrossPillars(KitWorld& k) {
    for (float x : {-7.0f, 0.0f, 7.0f, 14.0f})
        for (float z : {8.0f, 15.0f, 22.0f, 29.0f}) k.wall({x, 1.5f, z}, {2, 3, 2});
    auto& e = k.enemy<E>(5, 34);
    e.transform().setEulerAngles({0, 180, 0});
    e.speed = 3;
    e.range = 40;
    e.damage = 0;
    return e;
}

bool hiddenFromPlayer(KitWorld& k, const glm::vec3& at) {
    const glm::vec3 from = k.eye->transform().position();
    auto hit = Physics::raycast(k.world, from, at - from, glm::length(at - from), k.player);
    return hit && !hit->collider->gameObject().getComponent<kits::Enemy>();
}

}  // namespace

// Where the soldier got down in cover over `seconds` while the player fired every second: its
// distance to the player each time, and whether the player could see it there.
struct CoverStops {
    std::vector<float> distance;
    std::vector<bool> hidden;
};

CoverStops coverStops(KitWorld& k, kits::Enemy& e, int seconds) {
    CoverStops out;
    int still = 0;
    for (int frame = 0; frame < 60 * seconds; ++frame) {
        // Loud enough to carry through a pillar across the whole field.
        if (frame % 60 == 30) kits::makeNoise(k.world, k.player->transform().position(), 8);
        k.frames(1);
        glm::vec3 off = e.walkGoal() - e.transform().position();
        bool there =
            e.state() == kits::EnemyState::TakeCover && glm::length(glm::vec2(off.x, off.z)) < 1;
        still = there ? still + 1 : 0;
        if (still == 15) {
            out.distance.push_back(flatDistance(e.gameObject(), *k.player));
            out.hidden.push_back(hiddenFromPlayer(k, e.transform().position()));
        }
    }
    return out;
}

// Under fire, both kits close in from one cover spot to the next, each out of the player's
// sight, and fall back from cover to cover once badly hurt; a player who never fires is walked
// straight up to.
TEST(EnemyCover, BothKitsAdvanceFromCoverToCoverAndFallBackWhenHurt) {
    for (int kit : {1, 2}) {
        SCOPED_TRACE(kit);
        KitWorld k;
        kits::Enemy& e =
            kit == 1 ? static_cast<kits::Enemy&>(soldierAcrossPillars<kits::FirstKitEnemy>(k))
                     : soldierAcrossPillars<kits::SecondKitEnemy>(k);
        CoverStops in = coverStops(k, e, 25);
        EXPECT_GE(e.advances(), 2);
        ASSERT_GE(in.distance.size(), 2u);
        for (bool hidden : in.hidden) EXPECT_TRUE(hidden);
        EXPECT_LT(in.distance.back(), in.distance.front() - 5);
        EXPECT_GE(in.distance.back(), e.stopDistance - 0.5f);

        e.applyDamage(e.hitPoints - 10);
        CoverStops out = coverStops(k, e, 15);
        EXPECT_GE(e.fallbacks(), 1);
        ASSERT_GE(out.distance.size(), 1u);
        for (bool hidden : out.hidden) EXPECT_TRUE(hidden);
        EXPECT_GT(out.distance.back(), in.distance.back() + 3);
    }
    KitWorld k;
    auto& e = soldierAcrossPillars<kits::FirstKitEnemy>(k);
    k.frames(60 * 15);
    EXPECT_EQ(e.advances(), 0);
    EXPECT_LT(flatDistance(e.gameObject(), *k.player), e.stopDistance + 1.5f);
}

// A flanker plans its way round to the player's side over spots the player cannot see, and
// walks it.
TEST(EnemyCover, AFlankersRouteKeepsOutOfThePlayersSight) {
    KitWorld k;
    auto& e = soldierAcrossPillars<kits::FirstKitEnemy>(k);
    e.role = kits::EnemyRole::Flanker;
    e.range = 20;
    k.frames(60);
    ASSERT_EQ(e.state(), kits::EnemyState::Attack);
    const auto route = e.flankRoute();
    ASSERT_GE(route.size(), 2u);
    for (std::size_t i = 0; i < route.size(); ++i) {
        EXPECT_TRUE(hiddenFromPlayer(k, route[i])) << "point " << i;
        if (i > 0) {
            EXPECT_TRUE(hiddenFromPlayer(k, (route[i - 1] + route[i]) * 0.5f));
        }
    }
    // It ends well off to the side of the player's line of fire (the player looks along +z),
    // nearer than it began.
    const glm::vec3 end = route.back();
    EXPECT_GT(std::abs(end.x), std::abs(end.z) * 0.7f);
    EXPECT_LT(glm::length(glm::vec2(end.x, end.z)), 30.0f);
    bool reached = false;
    for (int frame = 0; frame < 60 * 20 && !reached; ++frame) {
        k.frames(1);
        reached = glm::length(glm::vec2(e.transform().position().x - end.x,
                                        e.transform().position().z - end.z)) < 1.5f;
    }
    EXPECT_TRUE(reached);
}
