/*
 * Switches between two challenge panels so that opening one hides the other. Each panel has a
 * press counter, which decides what its tab does next, and an open flag, which drives its animator
 * and tells a delayed hide whether it still applies. update() resets both panels when the missions
 * panel appears; after that the tab handlers change them. Opening a panel must also zero the
 * other's counter, or that tab's next press would do the wrong thing.
 */
#include "levels/mission_levels_in_out_animations.h"

#include <string>

#include "platform/engine/log.h"

engine::Handle<MissionLevelsInOutAnimations> MissionLevelsInOutAnimations::instance;

namespace {

void show(const engine::Handle<engine::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

void setOpen(const engine::Handle<engine::Animator>& a, bool on) {
    if (a) a->setBool("IsOpen", on);
}

engine::Handle<engine::Animator> animatorOf(const engine::Handle<engine::GameObject>& o) {
    return o ? engine::handle(o->getComponent<engine::Animator>())
             : engine::Handle<engine::Animator>();
}

}  // namespace

void MissionLevelsInOutAnimations::start() {
    instance = engine::handle(*this);
    anim = animatorOf(Challenge);
    anim1 = animatorOf(Challenge1);
}

void MissionLevelsInOutAnimations::update() {
    if (MissionPanel && MissionPanel->activeInHierarchy()) {
        // num is 0 only on the first frame the missions panel is visible, so the reset runs once
        // per appearance; hiding the panel sets it back to 0 for the next time.
        if (num++ == 0) MissionPan = true;
    } else {
        num = 0;
    }
    if (MissionPan) {
        MissionPan = false;
        // Panel 1 opens and panel 2 is closed, and the tabs count from there.
        newvalue = 1;
        newvalue1 = 0;
        isOpen = true;
        isOpen1 = false;
        setOpen(anim, true);
        setOpen(anim1, false);
        show(ChallengePanel, true);
        show(ChallengePanel1, false);
        show(PlayeButton, true);
    }
}

void MissionLevelsInOutAnimations::ChallengePan() {
    if (!ChallengePanel || !anim) return;
    engine::Log::info("ChallengePan " + std::to_string(newvalue));
    // The old value decides. From 1 the press closes the panel and ClosePanel1() sets the counter
    // to 0; from 0 it opens the panel and the increment leaves 1, ready to close.
    int v = newvalue++;
    if (v == 1) {
        ClosePanel1();
    } else if (v == 0) {
        newvalue1 = 0;
        engine::Log::info("Panel1 Open");
        show(ChallengePanel, true);
        show(ChallengePanel1, false);
        isOpen = true;
        isOpen1 = false;
        setOpen(anim, true);
        setOpen(anim1, isOpen1);
        show(PlayeButton, true);  // an open challenge can be played
    }
}

void MissionLevelsInOutAnimations::ClosePanel1() {
    newvalue = 0;
    isOpen = false;
    show(PlayeButton, false);
    setOpen(anim, isOpen);
    setOpen(anim1, isOpen1);
    engine::Log::info("Panel1 Close");
    startRoutine(hideLater(ChallengePanel, &MissionLevelsInOutAnimations::isOpen));
}

void MissionLevelsInOutAnimations::ChallengePan1() {
    if (!ChallengePanel1 || !anim1) return;
    engine::Log::info("ChallengePan1");
    // Here the value after the increment decides, so 0 becomes 1 and opens, while 1 becomes 2 and
    // closes, with ClosePanel2() setting it back to 0.
    ++newvalue1;
    engine::Log::info(std::to_string(newvalue1));
    if (newvalue1 == 2) {
        ClosePanel2();
    } else if (newvalue1 == 1) {
        // Panel 1 is hidden below, so its tab must open it on the next press.
        newvalue = 0;
        engine::Log::info("Panel2 Open");
        show(ChallengePanel1, true);
        show(ChallengePanel, false);
        isOpen = false;
        isOpen1 = true;
        setOpen(anim1, true);
        setOpen(anim, isOpen);
        show(PlayeButton, true);
    }
}

void MissionLevelsInOutAnimations::ClosePanel2() {
    newvalue1 = 0;
    isOpen1 = false;
    show(PlayeButton, false);
    setOpen(anim1, isOpen1);
    setOpen(anim, isOpen);
    engine::Log::info("Panel2 close");
    startRoutine(hideLater(ChallengePanel1, &MissionLevelsInOutAnimations::isOpen1));
}

// The content goes once the close animation has played, unless the panel was opened again
// meanwhile.
engine::Routine MissionLevelsInOutAnimations::hideLater(engine::Handle<engine::GameObject> content,
                                                        bool MissionLevelsInOutAnimations::*open) {
    co_await engine::WaitForSeconds{1.5};
    // The flag is passed as a member pointer so that its value is read now, after the wait; a copy
    // taken at the call would still say closed after a reopening.
    if (!(this->*open)) show(content, false);
}
