#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "kits/enemy.h"
#include "kits/fps_controller.h"
#include "kits/gun.h"
#include "kits/player_weapons.h"
#include "levels/game_manager.h"
#include "platform/physics/physics.h"
#include "window_fixture.h"

using namespace engine;

namespace {

// The play screen on level one in a small window, fed only what a phone's fingers and a
// keyboard would send.
class PlayInput : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepareGameScenes();
        SaveStore::setInt(save_keys::kLevel, 1);
        open(640, 360);
        world.loadScene("GamePlay");
        steps(3);
    }
    // Frames of 1/60 s without drawing them: the input path is the window's all the same.
    void steps(int n) {
        for (int i = 0; i < n; ++i) window->step(1.0f / 60);
    }
    // A finger of its own, so several can be down at once.
    void touch(Uint32 type, SDL_FingerID id, glm::vec2 screen, glm::vec2 delta = {0, 0}) {
        glm::vec2 w = at(screen);
        int width = 0, height = 0;
        SDL_GetWindowSize(window->sdlWindow(), &width, &height);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = w.x / float(width);
        e.tfinger.y = w.y / float(height);
        e.tfinger.dx = delta.x * window->mapping().scale() / float(width);
        e.tfinger.dy = delta.y * window->mapping().scale() / float(height);
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&e);
    }
    glm::vec2 control(const std::string& path) {
        GameObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << path << " is not shown";
        return o ? o->getComponent<Widget>()->rect().center() : glm::vec2(-1);
    }
    void tapControl(const std::string& path) {
        glm::vec2 c = control(path);
        touch(SDL_FINGERDOWN, 3, c);
        touch(SDL_FINGERUP, 3, c);
        steps(2);
    }
    void focus(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window->sdlWindow());
        SDL_PushEvent(&e);
        steps(1);
    }
    kits::Gun& gun() { return *world.findObjectOfType<kits::PlayerWeapons>()->currentGun(); }
    GameManager& gm() { return *GameManager::instance; }
    bool paused() { return world.clock().timeScale() == 0 && world.find("pnPause"); }
};

// Held for a second, the on-screen button fires as often as the held key does; a tap is one
// shot, and letting go stops the firing.
TEST_F(PlayInput, HoldingTheFireButtonKeepsFiringAsHoldingFDoes) {
    // Towards the open sky, so the shots kill nobody and the level goes on.
    world.find("Player")->transform().setEulerAngles({0, 180, 0});
    const glm::vec2 fire = control("pnGamePlay/Fire");
    auto shotsWhile = [&](auto hold, auto letGo) {
        const long before = gun().shotsFired;
        hold();
        steps(60);
        letGo();
        steps(1);
        const long during = gun().shotsFired - before;
        steps(30);
        EXPECT_EQ(gun().shotsFired - before, during) << "fired after letting go";
        return during;
    };
    const long byFinger =
        shotsWhile([&] { touch(SDL_FINGERDOWN, 1, fire); }, [&] { touch(SDL_FINGERUP, 1, fire); });
    const long byKey =
        shotsWhile([&] { key(SDL_KEYDOWN, SDLK_f); }, [&] { key(SDL_KEYUP, SDLK_f); });
    const long expected = std::lround(1.0 / gun().fireInterval);
    EXPECT_GE(byFinger, expected - 1);
    EXPECT_LE(byFinger, expected + 2);
    EXPECT_NEAR(byFinger, byKey, 1);

    const long before = gun().shotsFired;
    touch(SDL_FINGERDOWN, 1, fire);
    touch(SDL_FINGERUP, 1, fire);
    steps(30);
    EXPECT_EQ(gun().shotsFired - before, 1);

    // Finger and key together: the key still fires after the finger lets go.
    key(SDL_KEYDOWN, SDLK_f);
    touch(SDL_FINGERDOWN, 1, fire);
    steps(10);
    touch(SDL_FINGERUP, 1, fire);
    steps(1);
    const long afterFinger = gun().shotsFired;
    steps(30);
    EXPECT_GT(gun().shotsFired, afterFinger);
    key(SDL_KEYUP, SDLK_f);
}

TEST_F(PlayInput, EscapePausesAndResumesAndLosingTheWindowPauses) {
    press(SDLK_ESCAPE);
    steps(1);
    EXPECT_TRUE(paused());
    EXPECT_EQ(world.find("pnGamePlay"), nullptr);
    press(SDLK_ESCAPE);
    steps(1);
    EXPECT_FALSE(paused());
    EXPECT_EQ(world.clock().timeScale(), 1);
    EXPECT_NE(world.find("pnGamePlay"), nullptr);

    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(paused());
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);  // coming back does not resume by itself
    steps(5);
    EXPECT_TRUE(paused());
    tapControl("pnPause/btn_resume");
    EXPECT_FALSE(paused());

    // Escape closes the settings, and does not pause under them; a finished level stays.
    tapControl("pnGamePlay/SettingOn");
    press(SDLK_ESCAPE);
    steps(1);
    EXPECT_EQ(world.find("settingPanel"), nullptr);
    EXPECT_EQ(world.find("pnPause"), nullptr);
    EXPECT_EQ(world.clock().timeScale(), 1);
    gm().GameOver();
    press(SDLK_ESCAPE);
    steps(1);
    EXPECT_NE(world.find("pnGameOver"), nullptr);
    EXPECT_EQ(world.find("pnPause"), nullptr);
}

// A whole level with fingers alone: one finger swipes over the open ground to turn towards the
// nearest soldier still standing (the nearest in sight first), another holds Fire, until the
// level is won; then Next.
TEST_F(PlayInput, FingersAlonePlayLevelOneToTheEnd) {
    GameObject& player = *world.find("Player");
    const float lookSpeed = player.getComponent<kits::FpsController>()->lookSpeed;
    const glm::vec2 fire = control("pnGamePlay/Fire");
    const glm::vec2 ground{640, 250};
    bool firing = false;
    auto inSight = [&](kits::Enemy& e) {
        const glm::vec3 eye{0, 0.6f, 0};
        const glm::vec3 from = player.transform().position() + eye;
        const glm::vec3 to = e.transform().position() + eye - from;
        auto hit = Physics::raycast(world, from, to, glm::length(to) + 1, &player);
        return hit && &hit->collider->gameObject() == &e.gameObject();
    };
    // An alarm at the spawn that every soldier hears brings them to the player: this plays the
    // fight through the fingers, not the soldiers' search.
    kits::makeNoise(world, player.transform().position(), 20);
    touch(SDL_FINGERDOWN, 2, ground);
    for (int frame = 0; frame < 60 * 90 && !gm().isCompleted; ++frame) {
        kits::Enemy* nearest = nullptr;
        float best = 1e9f;
        for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>()) {
            if (e->dead()) continue;
            float d = glm::distance(e->transform().position(), player.transform().position());
            if (!inSight(*e)) d += 1000;
            if (d < best) best = d, nearest = e;
        }
        if (!nearest) {  // the level is won a moment after the last one falls
            if (firing) touch(SDL_FINGERUP, 1, fire);
            firing = false;
            steps(1);
            continue;
        }
        glm::vec3 to = nearest->transform().position() - player.transform().position();
        glm::vec3 ahead = player.transform().forward();
        to.y = ahead.y = 0;
        const float turn = glm::degrees(std::atan2(glm::cross(ahead, to).y, glm::dot(ahead, to)));
        // Mouse X units per reference pixel of swipe (the window's), degrees per unit a second.
        const float pixels = std::clamp(turn / (0.1f * lookSpeed / 60.0f), -80.0f, 80.0f);
        if (std::abs(pixels) > 0.5f) touch(SDL_FINGERMOTION, 2, ground, {pixels, 0});
        const bool aimed = std::abs(turn) < 3;
        if (aimed != firing) touch(aimed ? SDL_FINGERDOWN : SDL_FINGERUP, 1, fire);
        firing = aimed;
        steps(1);
    }
    if (firing) touch(SDL_FINGERUP, 1, fire);
    touch(SDL_FINGERUP, 2, ground);
    steps(1);
    ASSERT_TRUE(gm().isCompleted) << "level one not won in 90 s";
    EXPECT_FALSE(gm().isOver);
    steps(60 * 3);
    tapControl("pnLevelComplete/nextButton/btn_Next");
    EXPECT_EQ(SaveStore::getInt(save_keys::kLevel), 2);
}

}  // namespace
