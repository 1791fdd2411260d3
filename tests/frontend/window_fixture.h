#pragma once
// A world with test services shown in a real window on an X server, with helpers that feed the
// window SDL events the way a mouse, a finger and a keyboard would, and read its pixels back
// through the screenshot path.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "frontend/window/game_window.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 at(glm::vec2 window) const;
};
// Reads a PNG file as RGB.
Picture readPng(const std::filesystem::path& file);
// Within a few steps of 255 per channel of the colour.
bool looksLike(const glm::ivec3& pixel, const glm::vec4& color);

// A scratch folder removed at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

engine::GameObject& placed(engine::World& world, const std::string& name, glm::vec2 centre);
engine::Image& image(engine::World& world, const std::string& name, glm::vec2 centre,
                     glm::vec2 size, glm::vec4 color);
engine::Button& button(engine::World& world, const std::string& name, glm::vec2 centre,
                       glm::vec2 size);

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() { engine::Log::setEcho(false); }
    void SetUp() override;
    void open(int width = 640, int height = 360);
    // A fresh in-memory save and every scene of the game registered, for tests of its screens
    // and of its levels.
    static void prepareGameScenes();

    // Frames of 1/60 s, each drawn and shown.
    void frames(int n);
    // What the window shows now.
    Picture picture();
    // A point of the reference screen, as a centre-anchored widget there shows it, in window
    // pixels.
    glm::vec2 at(glm::vec2 screen) const {
        const frontend::ScreenMapping map = window->mapping();
        return map.toWindow(screen + map.fit().shift({}));
    }

    void mouseButton(Uint32 type, glm::vec2 window);
    void mouseMove(glm::vec2 window, glm::vec2 rel);
    void finger(Uint32 type, glm::vec2 window, glm::vec2 delta = {0, 0});
    void click(glm::vec2 window);
    void tap(glm::vec2 window);
    void key(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false);
    void press(SDL_Keycode k) { key(SDL_KEYDOWN, k), key(SDL_KEYUP, k); }
    void text(const char* typed);

    engine::World world;
    engine::LogCapture log;
    std::unique_ptr<frontend::GameWindow> window;
    TempDir temp;
};
