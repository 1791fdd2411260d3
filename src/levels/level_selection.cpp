/*
 * Runs the screen on which a level is picked. start opens or locks each button from the stored
 * progress, and btnSelectLevel shows the mission panel and stores the pick in Preferences, where
 * LevelManager reads it when gameplay starts. From there playbutton leads to the loading scene and
 * btn_back to the main menu. Levels count from 1 while the lists count from 0, so each lookup
 * takes one off.
 */
#include "levels/level_selection.h"

#include "levels/preferences.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

void LevelSelection::startDialog() {
    engine::World::current().platform().startActivityIndicator(
        engine::ActivityIndicatorStyle::Large);
}

engine::Button* LevelSelection::button(int level) const {
    std::size_t i = static_cast<std::size_t>(level - 1);
    // An empty handle is treated like a level out of range: it is logged and gives null, and open
    // and lock then skip that button.
    if (level < 1 || i >= levels.size() || !levels[i]) {
        engine::Log::error("LevelSelection: no button for level " + std::to_string(level));
        return nullptr;
    }
    return levels[i].get();
}

void LevelSelection::open(int level) {
    if (engine::Button* b = button(level)) {
        b->interactable = true;
        if (engine::GameObject* l = b->gameObject().findChild("lock")) l->setActive(false);
    }
}

void LevelSelection::lock(int level, const std::string& picture) {
    if (engine::Button* b = button(level)) {
        b->interactable = false;
        if (engine::GameObject* l = b->gameObject().findChild("lock"))
            if (auto* image = l->getComponent<engine::Image>()) image->picture = picture;
    }
}

// Takes a list index, not a level: 10 stands for level 11. Unlike lockPicture it logs nothing,
// since a missing picture is an ordinary answer here.
bool LevelSelection::hasLockPicture(std::size_t index) const {
    return index < multipleLockSprite.size() && !multipleLockSprite[index].empty();
}

void LevelSelection::start() {
    world().clock().setTimeScale(1);
    Preferences prefs = Preferences::Instance();
    int current = prefs.Level();
    int count = static_cast<int>(levels.size());
    // In the multiple-lock style the current level, and the first levels of blocks 2 and 3 when
    // they have a lock picture, open as well, as long as any button is locked at all.
    bool currentOpens = multipleLocks && prefs.LevelUnlock() < count;
    // Example with multipleLocks on and 30 buttons: at LevelUnlock 12, level 21 opens if entry 20
    // has a picture, even though progress has not reached it. At LevelUnlock 30 currentOpens is
    // false and progress::levelOpen alone decides.
    for (int k = 1; k <= count; ++k) {
        bool opened =
            progress::levelOpen(k) ||
            (currentOpens && (progress::openedByCurrentLevel(k, current) ||
                              (k == 11 && hasLockPicture(10)) || (k == 21 && hasLockPicture(20))));
        if (opened)
            open(k);
        else
            lock(k, lockPicture(k));
    }
}

const std::string& LevelSelection::lockPicture(int level) const {
    // A single-lock screen shares one picture. Otherwise a level past the end of the list is
    // logged and falls back to that shared picture, while an empty entry inside the list is
    // returned as it is.
    if (!multipleLocks) return lockSprite;
    std::size_t i = static_cast<std::size_t>(level - 1);
    if (i < multipleLockSprite.size()) return multipleLockSprite[i];
    engine::Log::error("LevelSelection: no lock picture for level " + std::to_string(level));
    return lockSprite;
}

void LevelSelection::btnSelectLevel(int levelNum) {
    if (startmission) startmission->setActive(true);
    mylevelselect = levelNum;
    j = levelNum - 1;
    // All panels are hidden first, so the one picked before does not stay visible beside the new
    // one.
    for (auto& panel : MissionsSelection)
        if (panel) panel->setActive(false);
    if (j >= 0 && static_cast<std::size_t>(j) < MissionsSelection.size() && MissionsSelection[j])
        MissionsSelection[static_cast<std::size_t>(j)]->setActive(true);
    else
        engine::Log::error("LevelSelection: no mission panel for level " +
                           std::to_string(levelNum));
    Preferences::Instance().setLevel(levelNum);
}

void LevelSelection::playbutton() {
    if (startmission)
        if (auto* anim = startmission->getComponent<engine::Animator>()) anim->setEnabled(false);
    world().loadScene("LoadingScene");
}

void LevelSelection::btn_back() {
    // The indicator appears at once, and backLater changes the scene a second later.
    startDialog();
    startRoutine(backLater());
}

engine::Routine LevelSelection::backLater() {
    co_await engine::WaitForSeconds{1};
    world().loadScene("MainMenu");
}
