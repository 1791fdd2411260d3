#include "platform/services/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/keep_across_scenes.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "frontend/audio/audio_cues.h"
#include "frontend/audio/audio_synth.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "scenes/game_play_scene.h"
#include "window_fixture.h"

using namespace engine;

namespace {

TEST(Synthesiser, MakesEveryClipTheSameEachTimeLoudButUnclipped) {
    ASSERT_FALSE(frontend::synthesizedClips().empty());
    for (std::string_view clip : frontend::synthesizedClips()) {
        SCOPED_TRACE(std::string(clip));
        const auto samples = frontend::synthesize(clip);
        ASSERT_FALSE(samples.empty());
        EXPECT_LT(samples.size(), std::size_t(20 * frontend::kSampleRate));
        int peak = 0;
        for (std::int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 20000);
        EXPECT_LT(peak, 32000);
        EXPECT_EQ(frontend::synthesize(clip), samples);
    }
    EXPECT_TRUE(frontend::synthesize("radio1").empty());  // spoken, not made
    EXPECT_TRUE(frontend::synthesize("").empty());
}

// Each call-out a soldier makes is spoken by a voice line made at build time.
TEST(AudioCues, EachSoldiersCallOutIsAVoiceLine) {
    std::ifstream in(std::string(GAME_ASSETS_DIR) + "/voice/lines.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const char* line : {"Grenade!", "Reloading!", "Flanking!", "Man down!"}) {
        const std::string clip = frontend::AudioCues::callOutClip(line);
        EXPECT_NE(text.find("\n" + clip + "|" + line + "\n"), std::string::npos) << clip;
    }
    EXPECT_EQ(frontend::AudioCues::callOutClip("Man down!"), "callout_man_down");
}

TEST(AudioCues, EachGunHasItsOwnShot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Pistol", "gun_pistol"}, {"AK-47", "gun_ak47"},    {"M416", "gun_m416"},
        {"MP5", "gun_mp5"},       {"Sniper", "gun_sniper"}, {"Water gun", "gun_pistol"},
    };
    for (auto [name, clip] : cases) {
        EXPECT_EQ(frontend::AudioCues::gunClip(name), clip) << name;
        EXPECT_FALSE(frontend::synthesize(clip).empty()) << clip;
    }
}

// The window with SDL's dummy sound device: what was asked to play is what the player records.
class AudioWindow : public WindowTest {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SaveStore::resetInMemory();
        KeepAcrossScenes::created = false;
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    const frontend::AudioPlayer& audio() { return window->audio(); }
    bool sounding(const std::string& clip) {
        auto now = audio().sounding();
        return std::find(now.begin(), now.end(), clip) != now.end();
    }
    long startsOf(const std::string& clip) {
        return std::count(audio().started().begin(), audio().started().end(), clip);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) window->step(1.0f / 60);
    }
};

// Music loops until its object is hidden (the settings' sound switch) and comes back when it is
// shown; the global audio pause holds everything; a clip played again is heard again; a voice
// line spoken at build time is loaded from its file.
TEST_F(AudioWindow, SourcesAreHeardAsTheWorldAsksAndTheSwitchesHoldThem) {
    open();
    ASSERT_TRUE(audio().isOpen());
    GameObject& music = world.createObject("Music");
    auto& song = music.addComponent<AudioSource>();
    song.clip = "menu_music";
    song.loop = true;
    song.play();
    auto& clicks = world.createObject("clicks").addComponent<AudioSource>();
    clicks.clip = "click";
    steps(2);
    EXPECT_TRUE(sounding("menu_music"));
    EXPECT_EQ(startsOf("click"), 0);
    steps(120);
    EXPECT_TRUE(sounding("menu_music")) << "the loop ended";
    EXPECT_EQ(startsOf("menu_music"), 1);

    music.setActive(false);  // sound off
    steps(2);
    EXPECT_FALSE(sounding("menu_music"));
    music.setActive(true);  // sound on
    steps(2);
    EXPECT_TRUE(sounding("menu_music"));
    EXPECT_EQ(startsOf("menu_music"), 2);

    clicks.play();
    steps(20);
    clicks.play();
    steps(2);
    EXPECT_EQ(startsOf("click"), 2);

    world.platform().audioPaused = true;
    steps(2);
    EXPECT_TRUE(audio().paused());
    clicks.play();
    steps(2);
    EXPECT_EQ(startsOf("click"), 2);
    world.platform().audioPaused = false;
    steps(2);
    EXPECT_FALSE(audio().paused());
    EXPECT_EQ(startsOf("click"), 3);  // asked for while paused, heard after
    EXPECT_TRUE(sounding("menu_music"));

    auto& radio = world.createObject("radio").addComponent<AudioSource>();
    radio.clip = "radio1";
    radio.play();
    steps(2);
    EXPECT_TRUE(sounding("radio1"));
    EXPECT_FALSE(log.contains("no sound")) << "the spoken line was not found";

    radio.clip = "no_such_clip";
    radio.play();
    steps(2);
    EXPECT_TRUE(log.contains("no sound \"no_such_clip\""));

    // A press on any button clicks, once.
    button(world, "ok", {640, 150}, {200, 60});
    const long clicked = startsOf("click");
    click(at({640, 150}));
    steps(2);
    EXPECT_EQ(startsOf("click"), clicked + 1);
}

// On level one: the level's music, the first radio line a second in, and the held gun's shot
// with each shot fired.
TEST_F(AudioWindow, PlayIsHeard) {
    static bool registered = [] {
        registerGamePlayScene();
        return true;
    }();
    (void)registered;
    SaveStore::setInt(save_keys::kLevel, 1);
    open();
    world.loadScene("GamePlay");
    steps(3);
    EXPECT_TRUE(sounding("level_music"));
    steps(70);
    EXPECT_EQ(startsOf("radio1"), 1);
    world.find("Player")->transform().setEulerAngles({0, 180, 0});  // at the sky
    key(SDL_KEYDOWN, SDLK_f);
    steps(30);
    key(SDL_KEYUP, SDLK_f);
    steps(1);
    EXPECT_GE(startsOf("gun_ak47"), 2);

    // Hits and kills, the player being hit, steps, coins, a grenade's throw and blast.
    auto enemies = world.findObjectsOfType<kits::Enemy>();
    ASSERT_FALSE(enemies.empty());
    enemies.front()->applyDamage(1);
    steps(1);
    enemies.front()->applyDamage(1e6f);
    steps(1);
    world.findObjectOfType<kits::PlayerHealth>()->applyDamage(1);
    steps(1);
    Transform& body = world.find("Player")->transform();
    for (int i = 0; i < 10; ++i) {
        body.setPosition(body.position() + glm::vec3(0.5f, 0, 0));
        steps(1);
    }
    SaveStore::setInt(save_keys::kScore, SaveStore::getInt(save_keys::kScore) + 100);
    SaveStore::setInt(save_keys::kGrenade, 2);
    steps(1);
    press(SDLK_g);
    steps(60 * 3);
    for (const char* clip :
         {"hit", "kill", "player_hit", "footstep", "coin", "grenade_throw", "explosion"})
        EXPECT_GE(startsOf(clip), 1) << clip;
}

}  // namespace
