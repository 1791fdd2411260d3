/*
 * Runs the mission panel, briefing, voice and timed text scripts in a headless world and checks
 * what is shown after a given number of frames. The tests create the objects, hand their handles
 * to the script, then change what a player would change: a panel shown, a tab pressed, time
 * passed. Results are read from active flags, animator bools, toggle counters, playing sounds and
 * log lines. Time moves only when frames are run, so the delays are checked from both sides, once
 * just before the moment and once just after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "levels/mission_levels_in_out_animations.h"
#include "levels/mission_ui.h"
#include "levels/play_voice.h"
#include "levels/textoffscript.h"
#include "levels/textscript.h"
#include "platform/services/audio.h"
#include "platform/ui/widgets.h"
#include "platform/world_fixture.h"

namespace {

using engine::GameObject;

struct PanelWorld : HeadlessWorld {
    // Counts 60 frames to a second. Adding 0.5 before the cast rounds to the nearest frame, so a
    // product that falls a hair short of a whole number loses no frame: 1.4 s gives 84 frames,
    // 0.15 s gives 9.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
};

// The members are created in the order written and before the constructor body, which needs them
// all to exist when it takes their handles.
struct ChallengePanels : PanelWorld {
    GameObject& missionPanel = world.createObject("MissionPanel");
    engine::Animator& anim = world.createObject("Challenge").addComponent<engine::Animator>();
    engine::Animator& anim1 = world.createObject("Challenge1").addComponent<engine::Animator>();
    GameObject& content = world.createObject("ChallengePanel");
    GameObject& content1 = world.createObject("ChallengePanel1");
    GameObject& play = world.createObject("PlayeButton");
    MissionLevelsInOutAnimations* panels = nullptr;

    ChallengePanels() {
        // Hidden before the script runs its first frame, so that openMissions() is a real change
        // from hidden to shown.
        missionPanel.setActive(false);
        auto& p = world.createObject("MissionLevelsInOutAnimations")
                      .addComponent<MissionLevelsInOutAnimations>();
        p.Challenge = anim.gameObject().handle();
        p.Challenge1 = anim1.gameObject().handle();
        p.ChallengePanel = content.handle();
        p.ChallengePanel1 = content1.handle();
        p.PlayeButton = play.handle();
        p.MissionPanel = missionPanel.handle();
        panels = &p;
        frames(1);
    }
    void openMissions() {
        missionPanel.setActive(true);
        // The script reacts while frames run, so the panel's effects can be checked only after
        // this one.
        frames(1);
    }
};

TEST(MissionPanels, ShowingTheMissionsPanelOpensPanelOne) {
    ChallengePanels w;
    EXPECT_EQ(MissionLevelsInOutAnimations::instance.get(), w.panels);
    EXPECT_FALSE(w.anim.getBool("IsOpen"));
    w.openMissions();
    EXPECT_TRUE(w.anim.getBool("IsOpen"));
    EXPECT_TRUE(w.content.activeSelf());
    EXPECT_FALSE(w.content1.activeSelf());
    // Again each time it appears, not every frame while it stays.
    w.anim.setBool("IsOpen", false);
    w.frames(3);
    EXPECT_FALSE(w.anim.getBool("IsOpen"));
    w.missionPanel.setActive(false);
    // This frame runs with the panel hidden, so the reopening below counts as a new appearance.
    w.frames(1);
    w.openMissions();
    EXPECT_TRUE(w.anim.getBool("IsOpen"));
    // 1 means that panel 1 is open and the next press of its tab closes it; at 0 the next press
    // opens it.
    EXPECT_EQ(w.panels->newvalue, 1);
}

TEST(MissionPanels, TabOneClosesThenReopensItsPanel) {
    ChallengePanels w;
    w.openMissions();
    // Opening the missions left newvalue at 1, so this first press closes. The animator and the
    // Play button change at once, the content only later.
    w.panels->ChallengePan();
    EXPECT_FALSE(w.anim.getBool("IsOpen"));
    EXPECT_FALSE(w.play.activeSelf());
    EXPECT_TRUE(w.log.contains("Panel1 Close"));
    // The content outlasts the press by about a second and a half: still there after 84 frames,
    // gone after 96.
    w.seconds(1.4);
    EXPECT_TRUE(w.content.activeSelf());
    w.seconds(0.2);
    EXPECT_FALSE(w.content.activeSelf());

    w.panels->ChallengePan();
    EXPECT_TRUE(w.log.contains("Panel1 Open"));
    EXPECT_TRUE(w.anim.getBool("IsOpen"));
    EXPECT_FALSE(w.anim1.getBool("IsOpen"));
    EXPECT_TRUE(w.content.activeSelf());
    EXPECT_FALSE(w.content1.activeSelf());
    EXPECT_TRUE(w.panels->isOpen);
    EXPECT_EQ(w.panels->newvalue1, 0);
}

TEST(MissionPanels, TabTwoOpensOnItsFirstPressAndPlayComesBackWithIt) {
    ChallengePanels w;
    w.openMissions();
    // newvalue1 is still 0 here, so the first press opens, where the first press of tab one
    // closes.
    w.panels->ChallengePan1();
    EXPECT_TRUE(w.log.contains("Panel2 Open"));
    EXPECT_TRUE(w.anim1.getBool("IsOpen"));
    EXPECT_FALSE(w.anim.getBool("IsOpen"));
    EXPECT_TRUE(w.content1.activeSelf());
    EXPECT_FALSE(w.content.activeSelf());  // at once
    EXPECT_TRUE(w.play.activeSelf());
    // Opening panel 2 also resets the other tab's toggle, which is why a single ChallengePan() at
    // the end of this test opens panel 1 again.
    EXPECT_EQ(w.panels->newvalue, 0);

    w.panels->ChallengePan1();
    EXPECT_TRUE(w.log.contains("Panel2 close"));
    EXPECT_FALSE(w.anim1.getBool("IsOpen"));
    EXPECT_FALSE(w.play.activeSelf());
    // Opened again before the close's late hide: the hide spares it.
    w.seconds(0.5);
    w.panels->ChallengePan1();
    EXPECT_TRUE(w.play.activeSelf());
    // That makes 2.1 s since the close, well past its late hide, and also 1.6 s since the
    // reopening, so no hide from either press may land on the open panel.
    w.seconds(1.6);
    EXPECT_TRUE(w.content1.activeSelf());

    // Panel 1's tab opens it straight away.
    w.panels->ChallengePan();
    EXPECT_TRUE(w.content.activeSelf());
    EXPECT_TRUE(w.anim.getBool("IsOpen"));
    EXPECT_TRUE(w.play.activeSelf());
}

TEST(MissionPanels, TabsWithoutTheirPanelDoNothing) {
    ChallengePanels w;
    // Each tab loses one thing it needs: tab one its animator, tab two its content. Both presses
    // must then leave the counters and the Play button as they were.
    w.panels->anim = {};
    w.panels->ChallengePanel1 = {};
    w.panels->ChallengePan();
    w.panels->ChallengePan1();
    EXPECT_EQ(w.panels->newvalue, 1);
    EXPECT_EQ(w.panels->newvalue1, 0);
    EXPECT_TRUE(w.play.activeSelf());
}

TEST(MissionPanels, BriefingOpensAndCloses) {
    PanelWorld w;
    GameObject& briefing = w.world.createObject("panelMission");
    briefing.setActive(false);
    auto& ui = w.world.createObject("MissionUI").addComponent<MissionUI>();
    ui.panelMission = briefing.handle();
    // No frame is run in this test: both buttons must act within the call.
    ui.btnOpenBriefing();
    EXPECT_TRUE(briefing.activeSelf());
    ui.btnCloseBriefing();
    EXPECT_FALSE(briefing.activeSelf());
}

TEST(PlayVoice, EachLineStartsAfterTheDelaysBeforeIt) {
    PanelWorld w;
    auto& voice = w.world.createObject("PlayVoice").addComponent<PlayVoice>();
    // Pointers to members let one loop fill the seven numbered fields.
    engine::Handle<GameObject> PlayVoice::*sounds[] = {
        &PlayVoice::Sound1, &PlayVoice::Sound2, &PlayVoice::Sound3, &PlayVoice::Sound4,
        &PlayVoice::Sound5, &PlayVoice::Sound6, &PlayVoice::Sound7};
    float PlayVoice::*waits[] = {&PlayVoice::waitForSound1, &PlayVoice::waitForSound2,
                                 &PlayVoice::waitForSound3, &PlayVoice::waitForSound4,
                                 &PlayVoice::waitForSound5, &PlayVoice::waitForSound6,
                                 &PlayVoice::waitForSound7};
    std::vector<engine::AudioSource*> lines;
    for (int i = 0; i < 7; ++i) {
        GameObject& o = w.world.createObject("Sound" + std::to_string(i + 1));
        // Hidden first, so playOnAwake starts nothing until the script shows the object;
        // isPlaying() then tells when that happened.
        o.setActive(false);
        auto& line = o.addComponent<engine::AudioSource>();
        line.playOnAwake = true;
        lines.push_back(&line);
        voice.*sounds[i] = o.handle();
        voice.*waits[i] = static_cast<float>(i + 1);
    }
    // Running sums of the waits 1 to 7, since each wait begins where the one before it ends: 1,
    // 1+2=3, 3+3=6, up to 28.
    const double starts[] = {1, 3, 6, 10, 15, 21, 28};
    double now = 0;
    w.frames(1);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        // Stops 0.1 s before the line is due. For the second line that is 3 - 0.1 - 1.1 = 1.8 s,
        // as the first round ended at 1.1.
        w.seconds(starts[i] - 0.1 - now);
        EXPECT_FALSE(lines[i]->isPlaying());
        w.seconds(0.2);
        EXPECT_TRUE(lines[i]->isPlaying());
        now = starts[i] + 0.1;
    }
}

TEST(PlayVoice, PauseHoldsTheChainAndMissingLinesAreSkipped) {
    PanelWorld w;
    auto& voice = w.world.createObject("PlayVoice").addComponent<PlayVoice>();
    GameObject& last = w.world.createObject("Sound7");
    last.setActive(false);
    voice.Sound7 = last.handle();
    // Sounds 1 to 6 are left unset, yet the first wait still counts: the last line is due after 2
    // + 1 = 3 s.
    voice.waitForSound1 = 2;
    voice.waitForSound7 = 1;
    w.frames(1);
    w.world.clock().setTimeScale(0);
    // With the time scale at 0 these 600 frames must not use up any of the 3 s.
    w.seconds(10);
    EXPECT_FALSE(last.activeSelf());
    w.world.clock().setTimeScale(1);
    w.seconds(2.9);
    EXPECT_FALSE(last.activeSelf());
    w.seconds(0.2);
    EXPECT_TRUE(last.activeSelf());
}

TEST(TextScripts, PictureHidesTimew8SecondsAfterItFirstShows) {
    PanelWorld w;
    GameObject& holder = w.world.createObject("parent");
    holder.setActive(false);
    // A child of the holder, so it is out of sight with it while its own active flag stays true.
    GameObject& picture = w.world.createObject("txtimage", &holder);
    auto& script = holder.addComponent<textscript>();
    script.txtimage = picture.handle();
    script.parent = holder.handle();
    script.timew8 = 4;
    w.seconds(3);  // hidden: no timer yet
    holder.setActive(true);
    w.seconds(3.9);
    EXPECT_TRUE(holder.activeSelf());
    EXPECT_TRUE(picture.activeSelf());
    w.seconds(0.2);
    EXPECT_FALSE(holder.activeSelf());
    EXPECT_FALSE(picture.activeSelf());
    // Shown again, it waits afresh.
    picture.setActive(true);
    // The script cleared both flags, so both are set again; showing the holder alone would leave
    // the picture hidden.
    holder.setActive(true);
    w.seconds(3.9);
    EXPECT_TRUE(picture.activeSelf());
    w.seconds(0.2);
    EXPECT_FALSE(picture.activeSelf());
}

TEST(TextScripts, TextGoesAfterEightTenthsOfASecond) {
    PanelWorld w;
    GameObject& txt = w.world.createObject("txt");
    auto& off = w.world.createObject("textoffscript").addComponent<textoffscript>();
    off.txt = txt.handle();
    EXPECT_EQ(textoffscript::instance.get(), &off);
    w.frames(1);
    // With the frame before it this makes 43 frames, about 0.72 s; the 9 frames below bring it to
    // about 0.87 s, past the 0.8 s mark.
    w.seconds(0.7);
    EXPECT_TRUE(txt.activeSelf());
    w.seconds(0.15);
    EXPECT_FALSE(txt.activeSelf());
}

}  // namespace
