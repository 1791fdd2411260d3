/*
 * Checks when components receive their lifecycle calls and how objects are found, copied,
 * destroyed and sent messages. Probe appends its name and the step to a Journal held by the test,
 * so order and counts can be read back after a HeadlessWorld has been advanced by whole frames.
 * Spawner adds a Probe from inside an update to reach the mid-frame case, while Thrower and
 * Counter together show how far one component's error spreads.
 */
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "world_fixture.h"

using namespace engine;

namespace {

struct Probe : Component {
    Journal* j = nullptr;
    std::string name;
    Probe(Journal* journal, std::string n) : j(journal), name(std::move(n)) {}
    void awake() override { j->add(name + ".awake"); }
    void onEnable() override { j->add(name + ".enable"); }
    void start() override { j->add(name + ".start"); }
    void update() override { j->add(name + ".update"); }
    void fixedUpdate() override { j->add(name + ".fixed"); }
    void onDisable() override { j->add(name + ".disable"); }
    void onDestroy() override { j->add(name + ".destroy"); }
};

struct Spawner : Component {
    Journal* j;
    bool done = false;
    explicit Spawner(Journal* journal) : j(journal) {}
    void update() override {
        // Without this guard every later update would add another "child" object and another set
        // of "late" entries.
        if (done) return;
        done = true;
        world().createObject("child").addComponent<Probe>(j, "late");
    }
};

}  // namespace

TEST(Lifecycle, StepsRunInOrderAndStartWaitsForTheNextFrame) {
    HeadlessWorld h;
    Journal j;
    h.world.createObject("a").addComponent<Probe>(&j, "a");
    // On an active object addComponent itself runs awake and then onEnable, before any frame has
    // passed.
    EXPECT_EQ(j.entries, (std::vector<std::string>{"a.awake", "a.enable"}));
    h.frames(1);
    EXPECT_EQ(j.entries[2], "a.start");
    // Only the third and the last entry are pinned, so a fixed step falling between start and
    // update would not fail the test.
    EXPECT_EQ(j.entries.back(), "a.update");
}

TEST(Lifecycle, ObjectCreatedMidFrameStartsNextFrameBeforeItsUpdate) {
    HeadlessWorld h;
    Journal j;
    h.world.createObject("s").addComponent<Spawner>(&j);
    h.frames(1);  // Spawner starts, and its update creates "late": awake now, no update yet
    EXPECT_TRUE(j.has("late.awake"));
    EXPECT_FALSE(j.has("late.start"));
    EXPECT_FALSE(j.has("late.update"));
    h.frames(1);
    // Spawner writes nothing itself, so these are the late Probe's awake, enable, start and
    // update. With fewer, the search for "late.update" could return end() and the comparison below
    // would pass without any update.
    ASSERT_GE(j.entries.size(), 4u);
    auto start = std::find(j.entries.begin(), j.entries.end(), "late.start");
    auto update = std::find(j.entries.begin(), j.entries.end(), "late.update");
    EXPECT_LT(start, update);
}

TEST(Lifecycle, InactiveObjectWakesWhenFirstActivatedAndDisabledComponentWaitsToStart) {
    HeadlessWorld h;
    Journal j;
    GameObject& parent = h.world.createObject("parent");
    parent.setActive(false);
    GameObject& child = h.world.createObject("child", &parent);
    // The child is active itself but hidden by its parent, so adding the component does not even
    // wake it.
    auto& probe = child.addComponent<Probe>(&j, "c");
    h.frames(2);
    EXPECT_TRUE(j.entries.empty());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());

    // Disabling before the first activation separates the two calls: activation then gives awake
    // alone, with no enable.
    probe.setEnabled(false);
    parent.setActive(true);
    EXPECT_EQ(j.entries, (std::vector<std::string>{"c.awake"}));
    h.frames(2);
    EXPECT_FALSE(j.has("c.start"));  // disabled: no first-frame step yet
    probe.setEnabled(true);
    h.frames(1);
    EXPECT_EQ(j.count("c.start"), 1);
    EXPECT_EQ(j.count("c.update"), 1);
    // Deactivating the parent reaches the child's component at once through onDisable, and the
    // next frame leaves its update count at 1.
    parent.setActive(false);
    EXPECT_TRUE(j.has("c.disable"));
    h.frames(1);
    EXPECT_EQ(j.count("c.update"), 1);
}

TEST(Lifecycle, PhysicsStepsFollowGameTimeAndStopAtTimeScaleZero) {
    HeadlessWorld h;
    Journal j;
    h.world.createObject("a").addComponent<Probe>(&j, "a");
    h.frames(1, 0.1f);  // 0.1 s of game time = 5 fixed steps of 0.02 s
    EXPECT_EQ(j.count("a.fixed"), 5);
    h.world.clock().setTimeScale(0);
    h.frames(10, 0.1f);
    EXPECT_EQ(j.count("a.fixed"), 5);
    // One frame at normal speed plus ten at scale zero: update runs in all 11, while the fixed
    // steps stay at 5.
    EXPECT_EQ(j.count("a.update"), 11);
    EXPECT_EQ(h.world.clock().deltaTime(), 0.0f);
}

TEST(Lifecycle, DestroyEmptiesHandlesAtOnceAndRunsOnDestroyAtTheEndOfTheFrame) {
    HeadlessWorld h;
    Journal j;
    GameObject& o = h.world.createObject("a");
    auto& probe = o.addComponent<Probe>(&j, "a");
    GameObject& child = h.world.createObject("kid", &o);
    // One handle to a component and one to a child object, to show that destroying the parent
    // empties both kinds.
    Handle<Probe> hp = handle(probe);
    Handle<GameObject> hc = child.handle();
    h.frames(1);
    h.world.destroy(o);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_THROW((void)hp->name, EmptyHandleError);
    EXPECT_EQ(h.world.find("a"), nullptr);
    EXPECT_FALSE(j.has("a.destroy"));
    h.frames(1);
    EXPECT_TRUE(j.has("a.destroy"));
    // Still the one update from the first frame: a destroyed object gets no further update, even
    // in the frame that runs its onDestroy.
    EXPECT_EQ(j.count("a.update"), 1);
    EXPECT_TRUE(h.world.objects().empty());
}

namespace {
struct Thrower : Component {
    void update() override { throw std::runtime_error("kaboom"); }
};
struct Counter : Component {
    int updates = 0;
    void update() override { ++updates; }
};
}  // namespace

TEST(Lifecycle, AnErrorInOneStepIsLoggedAndOthersRun) {
    HeadlessWorld h;
    h.world.createObject("bad").addComponent<Thrower>();
    auto& c = h.world.createObject("good").addComponent<Counter>();
    h.frames(3);
    // Thrower throws in each of the three frames, yet no frame is lost for the other object.
    EXPECT_EQ(c.updates, 3);
    EXPECT_TRUE(h.log.containsError("kaboom"));
    EXPECT_TRUE(h.log.containsError("\"bad\""));
}

TEST(Lifecycle, FindByNameTagAndPath) {
    HeadlessWorld h;
    GameObject& panel = h.world.createObject("panel");
    GameObject& ok = h.world.createObject("ok", &panel);
    GameObject& other = h.world.createObject("other");
    // A second object named "ok" under another parent, so only the path can tell the two apart.
    h.world.createObject("ok", &other).tag = "Soldier";
    EXPECT_EQ(h.world.find("panel/ok"), &ok);
    EXPECT_EQ(h.world.find("other/ok")->tag, "Soldier");
    EXPECT_EQ(h.world.findWithTag("Soldier")->parent(), &other);
    panel.setActive(false);
    // find passes over an object hidden by an inactive ancestor, though "ok" was never switched
    // off itself.
    EXPECT_EQ(h.world.find("panel/ok"), nullptr);
    EXPECT_EQ(h.world.findIncludingHidden("panel/ok"), &ok);
    EXPECT_EQ(h.world.find("nothing"), nullptr);
}

TEST(Lifecycle, CopyKeepsChildrenComponentsAndPlacement) {
    HeadlessWorld h;
    Journal j;
    GameObject& prefab = h.world.createObject("bullet");
    prefab.tag = "Ammo";
    prefab.addComponent<Probe>(&j, "p");
    h.world.createObject("trail", &prefab).transform().localPosition = {0, 0, -1};
    GameObject& copy = h.world.instantiate(prefab, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_NE(&copy, &prefab);
    EXPECT_EQ(copy.tag, "Ammo");
    ASSERT_EQ(copy.children().size(), 1u);
    // The copy's position (5, 0, 0) plus the child's local offset (0, 0, -1), under an identity
    // rotation, gives (5, 0, -1).
    EXPECT_EQ(copy.children()[0]->transform().position(), glm::vec3(5, 0, -1));
    ASSERT_NE(copy.getComponent<Probe>(), nullptr);
    // One awake from the prefab and one from the copy: the copied Probe keeps the journal pointer
    // and the name, so both write the same entry.
    EXPECT_EQ(j.count("p.awake"), 2);
}

TEST(Lifecycle, NamedMessagesReachHandlersOfActiveObjectsOnly) {
    struct Receiver : Component {
        int got = 0;
        bool onMessage(std::string_view name, const MessageArg& arg) override {
            // Returning false marks the message as not handled; when no component handles it,
            // sendMessage returns false too.
            if (name != "GiveCoin") return false;
            got += std::get<int>(arg);
            return true;
        }
    };
    HeadlessWorld h;
    GameObject& o = h.world.createObject("wallet");
    auto& a = o.addComponent<Receiver>();
    auto& b = o.addComponent<Receiver>();
    o.addComponent<Counter>();
    EXPECT_TRUE(o.sendMessage("GiveCoin", 5));
    EXPECT_FALSE(o.sendMessage("Nobody"));
    o.setActive(false);
    EXPECT_FALSE(o.sendMessage("GiveCoin", 5));
    // Both receivers on the object got the one message that was delivered; had the send to the
    // inactive object arrived, each would hold 10.
    EXPECT_EQ(a.got, 5);
    EXPECT_EQ(b.got, 5);
}
