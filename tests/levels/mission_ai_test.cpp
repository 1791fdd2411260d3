/*
 * Runs the mission logic in a small headless level and watches how each of the six mission kinds
 * is set up, won and lost. The fixtures build the scene objects, wire them into the component and
 * leave it to the first frame to set up the mission. The tests then report progress through
 * MissionDone, let time pass and read the outcome from the end panels. Delays are checked just
 * before and just after they fall due, so a change of timing in the component shows up here as a
 * failure.
 */
#include "levels/mission_ai.h"

#include <gtest/gtest.h>

#include <string>

#include "mission_fixture.h"
#include "platform/physics/physics.h"

namespace {

using engine::GameObject;

// Counts the "Action" messages it gets.
struct CarSpecial : engine::Component {
    int actions = 0;
    bool onMessage(std::string_view name, const engine::MessageArg&) override {
        // Only "Action" counts as handled. Other messages return false and leave the count alone.
        if (name != "Action") return false;
        ++actions;
        return true;
    }
};

// A level with one mission component and the controls, timer and car it acts on. The raw pointers
// are for the tests to look at; the component itself is given handles.
struct MissionLevel : MissionWorld {
    MissionAI* ai = nullptr;
    GameObject* btnWeapon = nullptr;
    GameObject* moveJoystick = nullptr;
    GameObject* timerDisplay = nullptr;
    engine::Text* txtTimer = nullptr;
    CarSpecial* car = nullptr;

    // Everything is created and wired before a frame runs, because the mission sets itself up on
    // its first frame. Soldiers added after that would come too late for the count of enemies to
    // kill.
    explicit MissionLevel(Mission kind, int soldiers = 0) {
        for (int i = 1; i <= soldiers; ++i)
            world.createObject("Enemy" + std::to_string(i)).tag = "Soldier";
        btnWeapon = &world.createObject("btnWeapon");
        moveJoystick = &world.createObject("moveJoystick");
        timerDisplay = &hidden("timerDisplay");
        txtTimer = &world.createObject("txtTimer", timerDisplay).addComponent<engine::Text>();
        // A starting text that the tests use as a marker: while it still reads 30, no tick has
        // written to it, even in a mission that counts down from 120.
        txtTimer->text = "30";
        GameObject& carObject = world.createObject("carSpecialCollider");
        car = &carObject.addComponent<CarSpecial>();
        auto& collider = carObject.addComponent<engine::BoxCollider>();
        ai = &world.createObject("MissionAI").addComponent<MissionAI>();
        ai->mission = kind;
        ai->btnWeapon = btnWeapon->handle();
        ai->moveJoystick = moveJoystick->handle();
        ai->txtTimer = engine::handle(*txtTimer);
        // The field wants the base collider type, so the type is named instead of being deduced as
        // a box collider.
        ai->carSpecialCollider = engine::handle<engine::Collider>(&collider);
    }
};

// What one mission kind should look like after its first frame. A timer or enemy count of 0 means
// that the kind does not use it.
struct SetUpCase {
    Mission kind;
    bool weaponShown, joystickShown, timerShown;
    int timer, enemiesToKill;
};

TEST(MissionAI, FirstFrameSetsUpEachKind) {
    const SetUpCase cases[] = {
        {Mission::Mission1, true, true, false, 0, 0},
        {Mission::Mission2, false, true, true, 30, 0},
        {Mission::Mission3, true, false, false, 0, 4},
        {Mission::Mission4, true, true, true, 120, 0},
        {Mission::Mission5, false, true, false, 0, 0},
        {Mission::Mission6, true, true, false, 0, 4},
    };
    for (const SetUpCase& c : cases) {
        // The enumerators start at 0, so one is added to make the trace match the mission's name.
        SCOPED_TRACE(static_cast<int>(c.kind) + 1);
        // Each kind gets four soldiers, which shows that only Mission3 and Mission6 count them;
        // the others must stay at 0.
        MissionLevel level(c.kind, 4);
        level.frames(1);
        EXPECT_EQ(level.btnWeapon->activeSelf(), c.weaponShown);
        EXPECT_EQ(level.moveJoystick->activeSelf(), c.joystickShown);
        EXPECT_EQ(level.timerDisplay->activeSelf(), c.timerShown);
        EXPECT_EQ(level.ai->timer, c.timer);
        EXPECT_EQ(level.ai->enemiesToKill, c.enemiesToKill);
        EXPECT_EQ(level.txtTimer->text, "30");  // untouched before the first tick
    }
}

TEST(MissionAI, NamesOfTheLevelFile) {
    EXPECT_EQ(missionFromName("Mission1"), Mission::Mission1);
    EXPECT_EQ(missionFromName("Mission6"), Mission::Mission6);
    // A number out of range and a wrong letter case both give no value, not a fallback mission.
    EXPECT_EQ(missionFromName("Mission7"), std::nullopt);
    EXPECT_EQ(missionFromName("mission1"), std::nullopt);
    EXPECT_EQ(static_cast<int>(Mission::Mission5), 4);
}

// The text after the first tick and the seconds until the loss, which is the starting timer plus
// one.
struct CountdownCase {
    Mission kind;
    std::string firstTick;
    double lostAfter;
};

TEST(MissionAI, CountdownLosesTheLevelWhenItRunsOut) {
    for (const CountdownCase& c : {CountdownCase{Mission::Mission2, "29", 31},
                                   CountdownCase{Mission::Mission4, "119", 121}}) {
        SCOPED_TRACE(c.firstTick);
        MissionLevel level(c.kind);
        level.frames(1);
        // The first tick falls about 2 seconds in, so 1.9 seconds shows none and 2.1 shows one.
        level.seconds(1.9);
        EXPECT_EQ(level.txtTimer->text, "30");
        level.seconds(0.2);
        EXPECT_EQ(level.txtTimer->text, c.firstTick);
        // Brings the total to 0.1 seconds before the loss. For Mission2 that is 31 - 2.1 - 0.1 =
        // 28.8 more, or 30.9 in all: 29 ticks have passed and the text reads 1. The next tick, at
        // 31, makes it 0 and loses the level.
        level.seconds(c.lostAfter - 2.1 - 0.1);
        EXPECT_TRUE(level.undecided());
        EXPECT_EQ(level.txtTimer->text, "1");
        level.seconds(0.2);
        EXPECT_TRUE(level.lost());
        EXPECT_EQ(level.txtTimer->text, "0");
    }
}

TEST(MissionAI, CountdownHoldsWhileThePauseLasts) {
    MissionLevel level(Mission::Mission4);
    level.frames(1);
    level.seconds(2.1);
    EXPECT_EQ(level.txtTimer->text, "119");
    level.gm->btn_pause();
    // Ten seconds would be ten ticks if the countdown ignored the pause.
    level.seconds(10);
    EXPECT_EQ(level.txtTimer->text, "119");
    level.gm->btn_resume();
    // Play time stood at 2.1 seconds when the pause began, so this takes it to 3.15: past the tick
    // due at 3 and short of the one at 4.
    level.seconds(1.05);
    EXPECT_EQ(level.txtTimer->text, "118");
}

TEST(MissionAI, AWinBeforeTheCountdownEndsStands) {
    MissionLevel level(Mission::Mission4);
    level.frames(1);
    level.seconds(60);
    level.ai->MissionDone();
    // Takes the total to 130 seconds, beyond the 121 at which this mission would be lost, so the
    // late loss has had its chance to overturn the win.
    level.seconds(70);
    EXPECT_TRUE(level.won());
    EXPECT_LE(level.ai->timer, 0);  // the countdown went on and called for a loss in vain
}

TEST(MissionAI, CarSpecialGetsItsActionHalfASecondIn) {
    MissionLevel level(Mission::Mission2);
    level.frames(1);
    // Checks at 0.4 and 0.6 seconds enclose the half-second delay, and the count of 1 also rules
    // out a repeated message.
    level.seconds(0.4);
    EXPECT_EQ(level.car->actions, 0);
    level.seconds(0.2);
    EXPECT_EQ(level.car->actions, 1);
    EXPECT_TRUE(level.log.contains("car special assigning"));
    level.ai->MissionDone();
    EXPECT_TRUE(level.log.contains("Mission DOne"));
    level.seconds(0.1);
    EXPECT_TRUE(level.won());
}

TEST(MissionAI, PlainObjectiveWinsOnItsEvent) {
    MissionLevel level(Mission::Mission1);
    level.frames(1);
    // Waiting alone must not decide a mission that has no timer.
    level.seconds(5);
    EXPECT_TRUE(level.undecided());
    level.ai->MissionDone();
    level.frames(1);
    EXPECT_TRUE(level.won());
}

TEST(MissionAI, KillMissionsWinOnTheLastSoldier) {
    for (Mission kind : {Mission::Mission3, Mission::Mission6}) {
        SCOPED_TRACE(static_cast<int>(kind) + 1);
        MissionLevel level(kind, 5);
        level.frames(1);
        // Four reports for five soldiers leave the mission open and its log line unwritten. The
        // fifth report completes it.
        for (int i = 0; i < 4; ++i) level.ai->MissionDone();
        level.frames(1);
        EXPECT_TRUE(level.undecided());
        EXPECT_FALSE(level.log.contains("Mission DOne"));
        level.ai->MissionDone();
        level.frames(1);
        EXPECT_TRUE(level.won());
        EXPECT_TRUE(level.log.contains("Mission DOne"));
    }
}

// The bomb mission with its props: the bomb being carried, the place for it, templates to copy and
// debris for the blast to act on.
struct BombLevel : MissionLevel {
    GameObject* carried = nullptr;
    GameObject* place = nullptr;
    GameObject* timeBomb = nullptr;
    GameObject* explosion = nullptr;
    GameObject* debris = nullptr;
    GameObject* pnBlood = nullptr;

    BombLevel() : MissionLevel(Mission::Mission5) {
        carried = &world.createObject("_Time_Bomb");
        place = &world.createObject("_bombPlacingPosition");
        place->transform().setPosition({10, 0, 5});
        place->transform().setEulerAngles({0, 90, 0});
        // The parent is inactive, so the templates are inactive in the hierarchy although their
        // own flags stay on. This is how copiesNamed tells them from live copies.
        GameObject& templates = hidden("templates");
        timeBomb = &world.createObject("timeBomb", &templates);
        // A scale other than 1 makes it visible that the placed copy does not keep the template's
        // scale.
        timeBomb->transform().localScale = {3, 3, 3};
        explosion = &world.createObject("explosion", &templates);
        debris = &world.createObject("explosionObjects");
        world.createObject("crate", debris);
        world.createObject("barrel", &world.createObject("stack", debris));
        // The crate starts with a body whose drag is 0, while the barrel, one level deeper, has
        // none. The blast must leave both with a body whose drag is 1.
        debris->findChild("crate")->addComponent<engine::Rigidbody>().drag = 0;
        pnBlood = &hidden("pnBlood");
        ai->timeBomb = timeBomb->handle();
        ai->explosion = explosion->handle();
        ai->explosionObjects = debris->handle();
        ai->pnBlood = pnBlood->handle();
        // Runs the mission's setup, so tests can report the bomb as placed straight away.
        frames(1);
    }

    // Counts only objects active in the hierarchy, which leaves out the templates of the same
    // name.
    int copiesNamed(const std::string& name) const {
        int n = 0;
        for (GameObject* o : world.objects()) n += o->name == name && o->activeInHierarchy();
        return n;
    }
};

TEST(MissionAI, BombIsPlacedThenExplodes) {
    BombLevel level;
    level.ai->MissionDone();
    level.frames(1);
    EXPECT_FALSE(level.carried->activeSelf());
    ASSERT_EQ(level.copiesNamed("timeBomb"), 1);
    GameObject* placed = nullptr;
    for (GameObject* o : level.world.objects())
        if (o->name == "timeBomb" && o->activeInHierarchy()) placed = o;
    EXPECT_NEAR(glm::distance(placed->transform().position(), glm::vec3(10, 0, 5)), 0, 1e-4);
    EXPECT_NEAR(placed->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(placed->transform().localScale, glm::vec3(1.0f));

    // The bomb stands for 15 seconds: it is still there at 14.9 and replaced by an explosion at
    // 15.1.
    level.seconds(14.9);
    EXPECT_EQ(level.copiesNamed("timeBomb"), 1);
    EXPECT_EQ(level.copiesNamed("explosion"), 0);
    level.seconds(0.2);
    EXPECT_EQ(level.copiesNamed("timeBomb"), 0);
    EXPECT_EQ(level.copiesNamed("explosion"), 1);
    for (const char* part : {"explosionObjects", "explosionObjects/crate", "stack/barrel"}) {
        auto* body = level.world.find(part)->getComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr) << part;
        EXPECT_EQ(body->drag, 1) << part;
    }
}

TEST(MissionAI, BombKillsAPlayerWithinEightUnits) {
    struct Case {
        float distance;
        bool lost;
    };
    // The limit itself is survivable: 7.9 units loses and exactly 8.0 wins.
    for (Case c : {Case{7.9f, true}, Case{8.0f, false}, Case{30, false}}) {
        SCOPED_TRACE(c.distance);
        BombLevel level;
        level.ai->MissionDone();
        level.seconds(15.1);
        // Where the player stands when the blast has settled is what counts.
        level.player->transform().setPosition(glm::vec3(10, 0, 5 + c.distance));
        // The verdict comes about 4 seconds after the blast. This reaches 18.9 seconds with
        // nothing decided, and the next 0.2 passes the mark at 19.
        level.seconds(3.8);
        EXPECT_TRUE(level.undecided());
        level.ai->MissionDone();  // a second event during the sequence changes nothing
        level.seconds(0.2);
        EXPECT_EQ(level.lost(), c.lost);
        EXPECT_EQ(level.won(), !c.lost);
        EXPECT_EQ(level.pnBlood->activeSelf(), c.lost);
        EXPECT_EQ(level.copiesNamed("explosion"), 1);
        level.seconds(20);
        EXPECT_EQ(level.copiesNamed("timeBomb"), 0);
    }
}

TEST(MissionAI, BombWithoutAPlacingPositionIsALoggedError) {
    BombLevel level;
    level.world.destroy(*level.place);
    // Lets the destruction take effect before the mission looks for the place.
    level.frames(1);
    level.ai->MissionDone();
    // Longer than the 15-second fuse and the 4-second wait together, so a sequence that had
    // started anyway would have decided the level by now.
    level.seconds(20);
    EXPECT_TRUE(level.log.containsError("_bombPlacingPosition"));
    EXPECT_TRUE(level.undecided());
    EXPECT_EQ(level.copiesNamed("timeBomb"), 0);
}

}  // namespace
