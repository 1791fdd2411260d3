/*
 * Checks coroutine waits, scene changes and collider contacts by advancing a HeadlessWorld frame
 * by frame. Waiter's routines write to a Journal after each wait, so an entry that is there or
 * missing tells whether a routine was resumed, frozen or ended. Scenes are registered by name as
 * builder functions, and a requested load takes effect only at the end of a frame, so the tests
 * run a frame before looking at the result.
 */
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "world_fixture.h"

using namespace engine;

namespace {

struct Waiter : Component {
    Journal* j;
    explicit Waiter(Journal* journal) : j(journal) {}
    Routine gameWait() {
        j->add("begin");
        co_await WaitForSeconds{1.0};
        j->add("game");
    }
    Routine realWait() {
        co_await WaitForSecondsRealtime{1.0};
        j->add("real");
    }
    Routine failing() {
        // The wait moves the throw out of startRoutine and into a later frame, where the world
        // resumes the routine.
        co_await NextFrame{};
        throw std::runtime_error("routine broke");
    }
};

}  // namespace

TEST(Routines, GameTimeWaitsFreezeAtTimeScaleZeroRealTimeWaitsDoNot) {
    HeadlessWorld h;
    Journal j;
    auto& w = h.world.createObject("w").addComponent<Waiter>(&j);
    w.startRoutine(w.gameWait());
    w.startRoutine(w.realWait());
    EXPECT_EQ(j.entries, (std::vector<std::string>{"begin"}));  // ran up to its first wait
    h.world.clock().setTimeScale(0);
    h.frames(90);
    EXPECT_TRUE(j.has("real"));
    EXPECT_FALSE(j.has("game"));
    h.world.clock().setTimeScale(1);
    // The 90 frozen frames counted for nothing: 59 more are too few and 61 are enough, which fits
    // a one-second wait at about 60 frames a second, with a frame of slack on either side.
    h.frames(59);
    EXPECT_FALSE(j.has("game"));
    h.frames(2);
    EXPECT_TRUE(j.has("game"));
}

TEST(Routines, EndWithDeactivationAndDestroyButNotWithDisabling) {
    HeadlessWorld h;
    Journal j;
    GameObject& o = h.world.createObject("w");
    auto& w = o.addComponent<Waiter>(&j);
    w.startRoutine(w.gameWait());
    w.setEnabled(false);
    h.frames(70);
    EXPECT_TRUE(j.has("game"));  // disabling does not end it

    w.setEnabled(true);
    w.startRoutine(w.gameWait());
    // Switching the object off ends its routine for good, and switching it on again does not
    // resume it, so the count stays at 1 from the earlier run.
    o.setActive(false);
    o.setActive(true);
    h.frames(70);
    EXPECT_EQ(j.count("game"), 1);
    EXPECT_EQ(h.world.routineCount(), 0u);

    w.startRoutine(w.gameWait());
    h.world.destroy(o);
    h.frames(70);
    EXPECT_EQ(j.count("game"), 1);
}

TEST(Routines, AnErrorEndsOnlyThatRoutine) {
    HeadlessWorld h;
    Journal j;
    auto& w = h.world.createObject("w").addComponent<Waiter>(&j);
    w.startRoutine(w.failing());
    w.startRoutine(w.gameWait());
    h.frames(70);
    EXPECT_TRUE(h.log.containsError("routine broke"));
    EXPECT_TRUE(j.has("game"));
}

namespace {
struct Marker : Component {
    // Static because the component is gone by the time the test reads the count. It outlives the
    // worlds as well, so the test sets it to zero before the load it measures.
    static inline int destroyed = 0;
    void onDestroy() override { ++destroyed; }
};
}  // namespace

TEST(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
    SceneRegistry::add("TestA", [](World& w) {
        w.createObject("inA").addComponent<Marker>();
        w.createObject("keep", nullptr);
    });
    SceneRegistry::add("TestB", [](World& w) { w.createObject("inB"); });
    HeadlessWorld h;
    h.world.loadScene("TestA");
    EXPECT_EQ(h.world.find("inA"), nullptr);  // not before the frame ends
    h.frames(1);
    EXPECT_EQ(h.world.sceneName(), "TestA");
    GameObject* keep = h.world.find("keep");
    ASSERT_NE(keep, nullptr);
    h.world.createObject("keptChild", keep);
    // Only the parent is marked, yet its child must survive the load with it.
    h.world.dontDestroyOnLoad(*keep);
    Marker::destroyed = 0;
    h.world.loadScene("TestB");
    h.frames(1);
    EXPECT_EQ(Marker::destroyed, 1);
    EXPECT_EQ(h.world.find("inA"), nullptr);
    EXPECT_NE(h.world.find("inB"), nullptr);
    EXPECT_NE(h.world.find("keep/keptChild"), nullptr);
}

TEST(Scenes, UnknownSceneIsALoggedErrorAndNothingChanges) {
    HeadlessWorld h;
    h.world.createObject("stay");
    // An unknown name does not throw here; the failure shows in the log once the frame has run,
    // and the current scene stays.
    h.world.loadScene("NoSuchScene");
    h.frames(1);
    EXPECT_TRUE(h.log.containsError("NoSuchScene"));
    EXPECT_NE(h.world.find("stay"), nullptr);
}

namespace {
struct TriggerLog : Component {
    std::vector<std::string> tags;
    void onTriggerEnter(Collider& other) override { tags.push_back(other.tag()); }
};
}  // namespace

TEST(Physics, TriggerEntryFiresOnceWithTheEnteringColliderAndItsTag) {
    HeadlessWorld h;
    GameObject& zone = h.world.createObject("zone");
    auto& box = zone.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    auto& seen = zone.addComponent<TriggerLog>();
    GameObject& player = h.world.createObject("player");
    player.tag = "Player";
    // Five units away, well clear of the 2-unit zone around the origin, so the first frames must
    // report no entry.
    player.transform().localPosition = {-5, 0, 0};
    auto& cc = player.addComponent<CharacterController>();
    auto& playerSeen = player.addComponent<TriggerLog>();
    h.frames(2);
    EXPECT_TRUE(seen.tags.empty());
    cc.move({5, 0, 0});
    h.frames(3);
    // Three frames inside the zone still give a single entry, since staying does not count as
    // entering.
    ASSERT_EQ(seen.tags, (std::vector<std::string>{"Player"}));
    // The contact is reported to both sides: the player's own component hears of the zone too.
    EXPECT_EQ(playerSeen.tags.size(), 1u);
    cc.move({5, 0, 0});
    h.frames(2);
    cc.move({-5, 0, 0});
    h.frames(2);
    EXPECT_EQ(seen.tags.size(), 2u);  // left and came back
}

TEST(Physics, ControllerStopsAtWallsAndLandsOnTheFloor) {
    HeadlessWorld h;
    GameObject& floor = h.world.createObject("floor");
    floor.addComponent<BoxCollider>().size = {20, 1, 20};
    // A box 1 high centred at -0.5 puts the floor's top at y = 0.
    floor.transform().localPosition = {0, -0.5f, 0};
    GameObject& wall = h.world.createObject("wall");
    wall.addComponent<BoxCollider>().size = {1, 4, 20};
    wall.transform().localPosition = {3, 2, 0};
    GameObject& p = h.world.createObject("p");
    p.transform().localPosition = {0, 2, 0};
    auto& cc = p.addComponent<CharacterController>();
    cc.move({0, -5, 0});
    EXPECT_TRUE(cc.isGrounded());
    // The move asked for y = 2 - 5 = -3, but the controller stops with its centre 1 above the
    // floor.
    EXPECT_NEAR(p.transform().position().y, 1.0f, 0.01f);
    cc.move({10, 0, 0});
    // The wall is 1 thick and centred at x = 3, so its near face is at 2.5; the controller's
    // centre stops 0.5 short of it, at 2.
    EXPECT_NEAR(p.transform().position().x, 2.0f, 0.01f);
    // The controller now stands at x = 2, between the ray's origin and the wall, so it is passed
    // as the object to ignore; otherwise it could be the first hit.
    auto hit = Physics::raycast(h.world, {0, 1, 0}, {1, 0, 0}, 100, &p);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &wall);
}

TEST(Scenes, RoutinesEndWithTheSceneButGoOnForSurvivors) {
    SceneRegistry::add("TestEmpty", [](World&) {});
    HeadlessWorld h;
    Journal gone, kept;
    auto& inScene = h.world.createObject("inScene").addComponent<Waiter>(&gone);
    GameObject& survivor = h.world.createObject("survivor");
    auto& onSurvivor = survivor.addComponent<Waiter>(&kept);
    h.world.dontDestroyOnLoad(survivor);
    inScene.startRoutine(inScene.gameWait());
    onSurvivor.startRoutine(onSurvivor.gameWait());
    h.world.loadScene("TestEmpty");
    // The load happens in the first of these frames, long before either one-second wait is over,
    // so only the survivor's routine reaches its end.
    h.frames(70);
    EXPECT_FALSE(gone.has("game"));
    EXPECT_TRUE(kept.has("game"));
    EXPECT_EQ(h.world.find("inScene"), nullptr);
}
