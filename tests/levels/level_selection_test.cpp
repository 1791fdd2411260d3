/*
 * Drives the level selection screen, the loading screen and the objects kept between scenes
 * through whole scenes, with progress written to the save store beforehand or along the way. One
 * helper loads the selection screen for a given progress and reads back which buttons are open,
 * and a table of cases compares that with the expected levels. The other tests pick levels, go
 * back, shorten the screen's lists or reload scenes, then look at the shown objects, the saved
 * values, the log and the scene name. Frames matter throughout, since scene changes show up only
 * after further frames have run.
 */
#include "levels/level_selection.h"

#include "game_fixture.h"

using namespace engine;

namespace {

// Saved progress as the screen reads it: the highest level unlocked in order, the level last
// chosen, and the levels whose own flag is set.
struct Progress {
    int unlocked;
    int current;
    std::vector<int> flags;  // block progress flags set to 1
};

// The open levels after the screen starts in the given style.
std::vector<int> openLevels(const Progress& p, bool multiple, bool withBlockPictures = true) {
    GameWorld g;
    SaveStore::setInt(save_keys::kLevelUnlock, p.unlocked);
    SaveStore::setInt(save_keys::kLevel, p.current);
    for (int f : p.flags) SaveStore::setInt(save_keys::levelFlag(f), 1);
    g.world.loadScene("LevelSelection");
    g.frames(1);
    // The component exists only once the scene has had its first frame. The style is then set
    // before the second frame, whose result is read below.
    auto& screen = g.component<LevelSelection>("LevelSelection");
    screen.multipleLocks = multiple;
    screen.multipleLockSprite.assign(30, "lock_gold");
    // Indexes 10 and 20 belong to levels 11 and 21, the first of the second and third blocks of
    // ten.
    if (!withBlockPictures) screen.multipleLockSprite[10] = screen.multipleLockSprite[20] = "";
    g.frames(1);
    std::vector<int> open;
    for (int k = 1; k <= 30; ++k) {
        std::string name = "levels" + std::to_string(k);
        auto& b = g.component<Button>(name);
        bool lockShown = g.shown(name + "/lock");
        // A button must be usable exactly when its lock is hidden, so a level that shows a lock
        // but can still be clicked fails here.
        EXPECT_EQ(b.interactable, !lockShown) << name;
        if (b.interactable) {
            open.push_back(k);
        } else {
            EXPECT_EQ(g.component<Image>(name + "/lock").picture,
                      multiple ? screen.multipleLockSprite[k - 1] : "lock");
        }
    }
    return open;
}

// Both ends are included: range(1, 3) gives 1, 2, 3. If a is greater than b the list is empty.
std::vector<int> range(int a, int b) {
    std::vector<int> v;
    for (int k = a; k <= b; ++k) v.push_back(k);
    return v;
}

// Appends the parts as given, without sorting or removing duplicates. Callers must list them in
// rising order, because the open levels are collected that way and compared element by element.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

}  // namespace

TEST(LevelSelectionScreen, OpensExactlyTheLevelsProgressOpensInBothStyles) {
    struct Case {
        Progress progress;
        bool multiple;
        bool blockPictures;
        std::vector<int> open;
    };
    // Unlocked 2, current 15 and flag 27 open 1 to 2, 11 to 15 and 21 to 27 in the multiple style.
    // In the single style the current level adds nothing: unlocked 3 with current 23 opens only 1
    // to 3, though a flag such as 14 still opens 11 to 14.
    const Case cases[] = {
        {{1, 1, {}}, false, true, {1}},
        {{5, 1, {14}}, false, true, join({range(1, 5), range(11, 14)})},
        {{5, 1, {14}}, true, false, join({range(1, 5), range(11, 14)})},
        {{3, 23, {}}, true, true, join({range(1, 3), {11}, range(21, 23)})},
        {{3, 23, {}}, false, true, range(1, 3)},
        {{3, 23, {}}, true, false, join({range(1, 3), range(21, 23)})},
        {{3, 11, {}}, true, false, range(1, 3)},
        {{2, 15, {27}}, true, true, join({range(1, 2), range(11, 15), range(21, 27)})},
        {{30, 15, {}}, true, true, range(1, 30)},
        {{30, 1, {}}, false, true, range(1, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openLevels(c.progress, c.multiple, c.blockPictures), c.open)
            << "unlocked " << c.progress.unlocked << " current " << c.progress.current
            << (c.multiple ? " multiple" : " single");
}

TEST(LevelSelectionScreen, PickingALevelShowsItsMissionPanelAndStoresIt) {
    GameWorld g;
    // Enters with time stopped to show that the screen puts the speed back to 1.
    g.world.clock().setTimeScale(0);
    g.enter("LevelSelection");
    EXPECT_EQ(g.world.clock().timeScale(), 1);
    EXPECT_FALSE(g.shown("startmission"));
    SaveStore::setInt(save_keys::kLevelUnlock, 30);
    auto& screen = g.component<LevelSelection>("LevelSelection");
    screen.btnSelectLevel(3);
    // The second choice must replace the first: the loop below wants panel 7 shown and the other
    // 29 hidden, panel 3 among them.
    screen.btnSelectLevel(7);
    EXPECT_TRUE(g.shown("startmission"));
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(g.shown("MissionsSelection" + std::to_string(k)), k == 7) << k;
    EXPECT_EQ(g.savedInt(save_keys::kLevel), 7);
    EXPECT_EQ(screen.mylevelselect, 7);
    EXPECT_EQ(screen.j, 6);

    g.click("levels1");
    EXPECT_TRUE(g.shown("MissionsSelection1"));
    // Level 1 was picked last, so it is the one that must be running at the end. The animator goes
    // off at once, the loading scene comes a frame later, and gameplay follows three frames after
    // that.
    g.click("playbutton");
    EXPECT_FALSE(g.component<Animator>("startmission").enabled());
    g.frames(1);
    EXPECT_EQ(g.world.sceneName(), "LoadingScene");
    g.frames(1);
    EXPECT_TRUE(g.world.platform().activityRunning);
    EXPECT_EQ(g.world.platform().activityStyle, ActivityIndicatorStyle::Large);
    g.frames(2);
    EXPECT_EQ(g.world.sceneName(), "GamePlay");
    EXPECT_TRUE(g.shown("Levels1"));
}

TEST(LevelSelectionScreen, BackShowsTheActivityIndicatorAndLeavesASecondLater) {
    GameWorld g;
    g.enter("LevelSelection");
    g.click("btn_back");
    EXPECT_TRUE(g.world.platform().activityRunning);
    // Checks at 0.9 and 1.1 seconds enclose the one-second delay without depending on the exact
    // frame.
    g.seconds(0.9);
    EXPECT_EQ(g.world.sceneName(), "LevelSelection");
    g.seconds(0.2);
    EXPECT_EQ(g.world.sceneName(), "MainMenu");
}

TEST(LevelSelectionScreen, MissingEntriesAreSkippedWithAnErrorLine) {
    GameWorld g;
    g.enter("LevelSelection");
    auto& screen = g.component<LevelSelection>("LevelSelection");
    // Leaves panels for levels 1 to 5 only. Choosing level 9 must log the gap and still store the
    // choice.
    screen.MissionsSelection.resize(5);
    screen.btnSelectLevel(9);
    EXPECT_TRUE(g.log.containsError("no mission panel for level 9"));
    EXPECT_EQ(g.savedInt(save_keys::kLevel), 9);
    screen.levels.resize(20);
    screen.multipleLocks = true;
    // Twelve pictures cover indexes 0 to 11, so level 13 is the first locked level without one.
    screen.multipleLockSprite.assign(12, "lock_gold");
    // Called directly to run the setup again on the shortened lists.
    screen.start();
    EXPECT_TRUE(g.log.containsError("no lock picture for level 13"));
}

TEST(LoadingScreen, StartsTheGameAtNormalSpeedWhateverTheSpeedBefore) {
    for (float before : {0.0f, 0.5f, 3.0f}) {
        // A new world for each speed, so the 1 left behind by one pass cannot help the next.
        GameWorld g;
        g.world.clock().setTimeScale(before);
        g.enter("LoadingScene");
        EXPECT_TRUE(g.world.platform().activityRunning);
        g.frames(1);
        EXPECT_EQ(g.world.sceneName(), "GamePlay");
        EXPECT_EQ(g.world.clock().timeScale(), 1);
    }
}

TEST(KeptObjects, OnlyTheFirstObjectCarryingItSurvivesEveryLoad) {
    GameWorld g;
    g.enter("LevelSelection");
    GameObject* first = g.world.find("UiSounds");
    ASSERT_NE(first, nullptr);
    // A handle can be tested after the object is gone, whereas the raw pointer would dangle if a
    // load destroyed it.
    Handle<GameObject> kept = first->handle();
    for (const char* scene : {"LevelSelection", "MainMenu", "LevelSelection"}) {
        g.enter(scene);
        int alive = 0;
        // Adds 1 for each object that carries the component. A total of 1 with the handle still
        // valid means the first object stayed and no second one joined it.
        for (GameObject* o : g.world.objects())
            alive += o->getComponent<KeepAcrossScenes>() != nullptr;
        EXPECT_EQ(alive, 1) << scene;
        EXPECT_TRUE(kept) << scene;
    }
    EXPECT_TRUE(g.log.contains("Dont destroy : UiSounds"));
}
