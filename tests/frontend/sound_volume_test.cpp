// The settings' sound volume: the player steps it from the settings panel, it is saved, and the
// mixer plays music and effects at it.
#include "core/sound_volume.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "support/case_name.h"
#include "window_fixture.h"

using namespace engine;

namespace {

// What a saved value reads as: out of range or no number at all comes back into 0 to 1.
struct SavedCase {
    const char* name;
    void (*save)();
    float level;
    int step;
    const char* caption;
};
using test_support::PrintTo;

class SavedVolume : public ::testing::TestWithParam<SavedCase> {};

TEST_P(SavedVolume, ReadsWithinRange) {
    SaveStore::resetInMemory();
    GetParam().save();
    EXPECT_FLOAT_EQ(sound_volume::level(), GetParam().level);
    EXPECT_EQ(sound_volume::step(), GetParam().step);
    EXPECT_STREQ(sound_volume::caption(sound_volume::step()), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SavedVolume,
    ::testing::Values(
        SavedCase{"absent", [] {}, 1.0f, 10, "Volume 100%"},
        SavedCase{"a third", [] { SaveStore::setFloat(save_keys::kSoundVolume, 0.34f); }, 0.34f, 3,
                  "Volume 30%"},
        SavedCase{"silent", [] { SaveStore::setFloat(save_keys::kSoundVolume, 0); }, 0.0f, 0,
                  "Volume: off"},
        SavedCase{"above full", [] { SaveStore::setFloat(save_keys::kSoundVolume, 7); }, 1.0f, 10,
                  "Volume 100%"},
        SavedCase{"below silent", [] { SaveStore::setFloat(save_keys::kSoundVolume, -2); }, 0.0f, 0,
                  "Volume: off"},
        SavedCase{"not a number",
                  [] {
                      SaveStore::setFloat(save_keys::kSoundVolume,
                                          std::numeric_limits<float>::quiet_NaN());
                  },
                  1.0f, 10, "Volume 100%"},
        SavedCase{"a text", [] { SaveStore::setString(save_keys::kSoundVolume, "loud"); }, 1.0f, 10,
                  "Volume 100%"}));

TEST(SoundVolume, StepsStayWithinRangeAndReachTheSaveFile) {
    TempDir dir;
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    sound_volume::setStep(4);
    EXPECT_FLOAT_EQ(SaveStore::getFloat(save_keys::kSoundVolume), 0.4f);
    sound_volume::setStep(-3);
    EXPECT_EQ(sound_volume::step(), 0);
    sound_volume::setStep(25);
    EXPECT_EQ(sound_volume::step(), sound_volume::kSteps);
    sound_volume::setStep(6);
    SaveStore::resetInMemory();  // drops anything not yet written
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(sound_volume::step(), 6);
    SaveStore::close();
}

// The main menu in a window with SDL's dummy sound device.
class VolumeWindow : public WindowTest {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
        SaveStore::setInt(save_keys::kAccept, 1);
    }
    void TearDown() override {
        SaveStore::close();
        unsetenv("SDL_AUDIODRIVER");
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) window->step(1.0f / 60);
    }
    void press(const std::string& path) {
        GameObject* o = world.find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        click(at(o->getComponent<Button>()->rect().center()));
        steps(2);
    }
    std::string shownLevel() {
        return world.find("settingTab/VolumeLevel")->getComponent<Text>()->text;
    }
    long clicks() {
        const auto& started = window->audio().started();
        return std::count(started.begin(), started.end(), "click");
    }
    bool usable(const std::string& path) {
        return world.find(path)->getComponent<Button>()->interactable;
    }
    static int mixerMaster() { return Mix_MasterVolume(-1); }
};

// Quieter and Louder step the volume a tenth at a time between silent and full; each step is
// saved at once, shown, heard on a click, and handed to the mixer for the music playing and
// every effect; the menu opened again starts at the saved volume.
TEST_F(VolumeWindow, SettingsStepTheVolumeTheMixerPlaysAt) {
    ASSERT_TRUE(SaveStore::openFolder(temp.path));
    SaveStore::setInt(save_keys::kAccept, 1);
    open();
    ASSERT_TRUE(window->audio().isOpen());
    world.loadScene("MainMenu");
    steps(3);
    EXPECT_FLOAT_EQ(window->audio().volume(), 1.0f);
    EXPECT_EQ(mixerMaster(), MIX_MAX_VOLUME);

    press("SettingButton");
    EXPECT_EQ(shownLevel(), "Volume 100%");
    // The choice already made is dimmed: louder at full, music on while it plays.
    EXPECT_FALSE(usable("settingTab/VolumeUp"));
    EXPECT_TRUE(usable("settingTab/VolumeDown"));
    EXPECT_FALSE(usable("settingTab/SoundOn"));
    press("settingTab/SoundOff");
    EXPECT_TRUE(usable("settingTab/SoundOn"));
    EXPECT_FALSE(usable("settingTab/SoundOff"));
    press("settingTab/SoundOn");
    const long before = clicks();
    for (int i = 0; i < 3; ++i) press("settingTab/VolumeDown");
    EXPECT_EQ(shownLevel(), "Volume 70%");
    EXPECT_EQ(clicks(), before + 3);
    EXPECT_FLOAT_EQ(window->audio().volume(), 0.7f);
    EXPECT_EQ(mixerMaster(), std::lround(0.7f * MIX_MAX_VOLUME));
    auto sounding = window->audio().sounding();
    EXPECT_NE(std::find(sounding.begin(), sounding.end(), "menu_music"), sounding.end())
        << "the music stopped rather than getting quieter";

    for (int i = 0; i < 9; ++i) press("settingTab/VolumeDown");
    EXPECT_EQ(shownLevel(), "Volume: off");
    EXPECT_EQ(mixerMaster(), 0);
    EXPECT_FALSE(usable("settingTab/VolumeDown"));
    press("settingTab/VolumeUp");
    EXPECT_EQ(shownLevel(), "Volume 10%");
    EXPECT_EQ(mixerMaster(), std::lround(0.1f * MIX_MAX_VOLUME));

    // Saved to the file straight away: a run that ends now keeps it.
    SaveStore::resetInMemory();
    ASSERT_TRUE(SaveStore::openFolder(temp.path));
    EXPECT_FLOAT_EQ(SaveStore::getFloat(save_keys::kSoundVolume), 0.1f);

    SaveStore::setFloat(save_keys::kSoundVolume, 0.5f);
    world.loadScene("MainMenu");
    steps(3);
    EXPECT_EQ(mixerMaster(), std::lround(0.5f * MIX_MAX_VOLUME));
    press("SettingButton");
    EXPECT_EQ(shownLevel(), "Volume 50%");
    for (int i = 0; i < 8; ++i) press("settingTab/VolumeUp");
    EXPECT_EQ(shownLevel(), "Volume 100%");
    EXPECT_EQ(mixerMaster(), MIX_MAX_VOLUME);
}

}  // namespace
