/*
 * Feeds a real window with made-up input and reads its pixels back, so that tests exercise the
 * same event path as a user. A test makes sure of a display in SetUp, fills the world, then calls
 * open; the input helpers, frames and picture all dereference the window that open leaves behind.
 * Input helpers only put events on SDL's queue, stamped with this window's ID, so a test has to
 * step the window before checking their effect. Pixels travel through a PNG in the test's scratch
 * folder.
 */
#include "window_fixture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/keep_across_scenes.h"
#include "core/save_store.h"
#include "scenes/scenes.h"
#include "support/no_skip.h"
#include "x_display.h"

// Points outside the picture read the nearest edge pixel; the picture must not be empty. Rows are
// packed at three bytes a pixel: 640 wide, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
glm::ivec3 Picture::at(glm::vec2 window) const {
    int x = std::clamp(int(window.x), 0, width - 1), y = std::clamp(int(window.y), 0, height - 1);
    const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Whatever channels the file has, three are requested. A file that cannot be decoded leaves rgb
// empty.
Picture readPng(const std::filesystem::path& file) {
    Picture out;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &out.width, &out.height, &channels, 3);
    if (!data) return out;
    out.rgb.assign(data, data + std::size_t(out.width) * out.height * 3);
    stbi_image_free(data);
    return out;
}

bool looksLike(const glm::ivec3& pixel, const glm::vec4& color) {
    // Adding 0.5 rounds to nearest: a channel of 0.5 becomes 128, so 122 to 134 match. Alpha is
    // ignored.
    glm::ivec3 want = glm::ivec3(glm::vec3(color) * 255.0f + 0.5f);
    glm::ivec3 d = glm::abs(pixel - want);
    return d.x <= 6 && d.y <= 6 && d.z <= 6;
}

TempDir::TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("frontend-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

engine::GameObject& placed(engine::World& world, const std::string& name, glm::vec2 centre) {
    engine::GameObject& o = world.createObject(name);
    o.transform().setPosition({centre, 0});
    return o;
}

engine::Image& image(engine::World& world, const std::string& name, glm::vec2 centre,
                     glm::vec2 size, glm::vec4 color) {
    auto& i = placed(world, name, centre).addComponent<engine::Image>();
    i.size = size;
    i.color = color;
    return i;
}

engine::Button& button(engine::World& world, const std::string& name, glm::vec2 centre,
                       glm::vec2 size) {
    auto& b = placed(world, name, centre).addComponent<engine::Button>();
    b.size = size;
    b.label = name;
    return b;
}

// FAIL and GTEST_SKIP return from this function only, so a derived SetUp must check for both
// before going on.
void WindowTest::SetUp() {
    std::string why;
    if (!XDisplay::ensure(why)) {
        if (test_support::skipsAreFailures()) FAIL() << "no X server for the window tests: " << why;
        GTEST_SKIP() << "window tests skipped: " << why;
    }
}

void WindowTest::prepareGameScenes() {
    SaveStore::resetInMemory();
    KeepAcrossScenes::created = false;
    // The static initialiser registers the scenes once per program, while the save and the flag
    // above are reset on every call.
    static const bool registered = [] {
        registerGameScenes();
        return true;
    }();
    (void)registered;
}

void WindowTest::open(int width, int height) {
    std::string error;
    // The new window is created before the assignment destroys the old one; reset `window` first
    // if the two must not coexist.
    window = frontend::GameWindow::open(world, width, height, error);
    ASSERT_TRUE(window) << error;
}

void WindowTest::frames(int n) {
    for (int i = 0; i < n; ++i) {
        window->step(1.0f / 60);
        window->draw();
        window->present();
    }
}

Picture WindowTest::picture() {
    std::string error;
    std::filesystem::path file = temp.path / "picture.png";
    // Captured between draw and present, so the file holds the frame just drawn.
    window->draw();
    EXPECT_TRUE(window->capture(file, error)) << error;
    window->present();
    return readPng(file);
}

void WindowTest::mouseButton(Uint32 type, glm::vec2 w) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(w.x);
    e.button.y = int(w.y);
    SDL_PushEvent(&e);
}

void WindowTest::mouseMove(glm::vec2 w, glm::vec2 rel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window->sdlWindow());
    e.motion.x = int(w.x);
    e.motion.y = int(w.y);
    e.motion.xrel = int(rel.x);
    e.motion.yrel = int(rel.y);
    SDL_PushEvent(&e);
}

void WindowTest::finger(Uint32 type, glm::vec2 w, glm::vec2 delta) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdlWindow(), &width, &height);
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: x 320 in a 640 wide window is 0.5.
    e.tfinger.x = w.x / float(width);
    e.tfinger.y = w.y / float(height);
    e.tfinger.dx = delta.x / float(width);
    e.tfinger.dy = delta.y / float(height);
    e.tfinger.pressure = 1;
    e.tfinger.windowID = SDL_GetWindowID(window->sdlWindow());
    SDL_PushEvent(&e);
}

void WindowTest::click(glm::vec2 w) {
    mouseButton(SDL_MOUSEBUTTONDOWN, w);
    mouseButton(SDL_MOUSEBUTTONUP, w);
}

void WindowTest::tap(glm::vec2 w) {
    finger(SDL_FINGERDOWN, w);
    finger(SDL_FINGERUP, w);
}

void WindowTest::key(Uint32 type, SDL_Keycode k, Uint16 mod, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window->sdlWindow());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

void WindowTest::text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window->sdlWindow());
    // The zeroed event keeps the last byte as terminator; longer text is cut to fit.
    std::strncpy(e.text.text, typed, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}
