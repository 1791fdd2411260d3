// The game in the browser: the desktop window's code (SDL2 on a WebGL2 canvas, Dear ImGui) run
// one frame per animation frame of the page. The page (web/shell/index.html) mounts the saved
// data's folder and passes the page's origin as the only argument.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/save_store.h"
#include "frontend/web/page_vault.h"
#include "frontend/window/game_window.h"
#include "kits/enemy.h"
#include "levels/game_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"
#include "platform/services/store_backend.h"
#include "platform/ui/widgets.h"
#include "scenes/scenes.h"

namespace {

// Where the page keeps the saved state (IndexedDB, mounted by the page before main runs).
constexpr const char* kDataDir = "/data";
// A frame that took longer (a tab in the background) counts as this long.
constexpr double kLongestFrame = 1.0 / 3;

// Addresses open in a new tab of the browser. The page itself never navigates away from the game.
class PageBrowser : public engine::Browser {
  protected:
    bool launch(const std::string& url) override {
        // With "noopener" the browser hands back no window to look at.
        EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
        return true;
    }
};

// The browser's own idea of the network.
class PageReachability : public engine::Reachability {
  public:
    engine::NetworkReachability state() const override {
        const bool online = EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
        return online ? engine::NetworkReachability::ReachableViaLocalArea
                      : engine::NetworkReachability::NotReachable;
    }
};

struct Game {
    std::unique_ptr<engine::World> world;
    std::unique_ptr<frontend::GameWindow> window;
    double last = 0;
    long frames = 0;
};

Game* game = nullptr;

// The page's safe-area insets, CSS pixels (game_safe_area).
frontend::SafeArea pageInsets;

// The insets in the window's pixels, which follow the canvas's size: the page reports the
// insets, SDL the window's size, each when the phone turns, in no set order.
void followSafeArea() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    int width = 0, height = 0;
    SDL_GetWindowSize(game->window->sdlWindow(), &width, &height);
    game->window->setSafeArea(frontend::pageInsetsInWindow(
        pageInsets, {float(cssWidth), float(cssHeight)}, {float(width), float(height)}));
}

// The saved state's backend: the save file in the page's memory, which counts as saved once the
// page has copied it to IndexedDB. It lives as long as the page.
engine::CopiedStoreBackend* savedData = nullptr;

std::unique_ptr<engine::StoreBackend> openSavedData(const std::filesystem::path& file) {
    auto backend = std::make_unique<engine::CopiedStoreBackend>(
        std::make_unique<engine::SqliteStoreBackend>(file),
        [] { EM_ASM({ Module.copySavedData(); }); });
    savedData = backend.get();
    return backend;
}

// A phone shows its keyboard only for a focused text box of the page: while a field of the game
// has the focus, the page's hidden one (index.html's Keyboard) has it too, as a password box for
// a password field, and hands its text back through game_keyboard_text.
void followFocus() {
    static engine::InputField* shown = nullptr;
    engine::InputField* field = game->window->input().focusedField();
    if (field == shown) return;
    shown = field;
    if (field)
        EM_ASM({ Keyboard.open($0 != 0, UTF8ToString($1)); }, field->password ? 1 : 0,
               field->text.c_str());
    else
        EM_ASM({ Keyboard.close(); });
}

void frame() {
    const double now = emscripten_get_now() / 1000;
    const double elapsed = game->last > 0 ? std::min(now - game->last, kLongestFrame) : 0;
    game->last = now;
    followSafeArea();
    game->window->step(float(elapsed));
    followFocus();
    if (game->window->wantsDraw()) {
        game->window->draw();
        game->window->present();
    }
    ++game->frames;
}

}  // namespace

// What the page and its tests read of the game: the frames run so far and the scene shown.
extern "C" {
EMSCRIPTEN_KEEPALIVE long game_frames() { return game ? game->frames : 0; }
EMSCRIPTEN_KEEPALIVE const char* game_scene() {
    static std::string name;
    name = game ? game->world->sceneName() : "";
    return name.c_str();
}
// Whether the object of that name is shown (active with all its parents).
EMSCRIPTEN_KEEPALIVE int game_shown(const char* name) {
    return game && game->world->find(name) != nullptr ? 1 : 0;
}
// The text of the shown Text widget of that name; empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* game_text(const char* name) {
    static std::string text;
    text.clear();
    if (engine::GameObject* o = game ? game->world->find(name) : nullptr)
        if (const auto* t = o->getComponent<engine::Text>()) text = t->text;
    return text.c_str();
}
// What a player reads off the play screen, as JSON: where the player stands and faces (yaw in
// degrees, 0 along +z, growing towards +x), each soldier still standing and whether a shot from
// the eye would reach it, and whether the level is won or lost. Empty outside a level.
EMSCRIPTEN_KEEPALIVE const char* game_play_view() {
    static std::string view;
    view.clear();
    engine::GameObject* player = game ? game->world->find("Player") : nullptr;
    if (!player || !GameManager::instance) return view.c_str();
    const glm::vec3 eye{0, 0.6f, 0};
    const glm::vec3 at = player->transform().position();
    const glm::vec3 ahead = player->transform().forward();
    std::ostringstream out;
    out << "{\"x\":" << at.x << ",\"z\":" << at.z
        << ",\"yaw\":" << glm::degrees(std::atan2(ahead.x, ahead.z))
        << ",\"won\":" << (GameManager::instance->isCompleted ? "true" : "false")
        << ",\"lost\":" << (GameManager::instance->isOver ? "true" : "false") << ",\"soldiers\":[";
    const char* comma = "";
    for (kits::Enemy* e : game->world->findObjectsOfType<kits::Enemy>()) {
        if (e->dead() || !e->gameObject().activeInHierarchy()) continue;
        const glm::vec3 p = e->transform().position();
        const glm::vec3 to = p - at;
        bool seen = false;
        if (auto hit =
                engine::Physics::raycast(*game->world, at + eye, to, glm::length(to) + 1, player))
            for (const engine::GameObject* o = &hit->collider->gameObject(); o && !seen;
                 o = o->parent())
                seen = o == &e->gameObject();
        out << comma << "{\"x\":" << p.x << ",\"z\":" << p.z
            << ",\"seen\":" << (seen ? "true" : "false") << "}";
        comma = ",";
    }
    out << "]}";
    view = out.str();
    return view.c_str();
}
// What a touch ending at that point of the canvas (CSS pixels) gives the keyboard to: 0 nothing,
// 1 a text field, 2 a password field. The page asks while it handles the touch, the only moment
// a phone (iOS) lets a page's text box take the focus and open the keyboard.
EMSCRIPTEN_KEEPALIVE int game_field_at(double x, double y) {
    if (!game || !game->window) return 0;
    const engine::InputField* field =
        game->window->input().fieldAt({float(x), float(y)}, game->window->mapping());
    return field ? (field->password ? 2 : 1) : 0;
}
// The page's hidden text box changed: its whole text becomes the focused field's.
EMSCRIPTEN_KEEPALIVE void game_keyboard_text(const char* text) {
    if (game) game->window->input().replaceText(text);
}
// The page's safe-area insets changed (CSS pixels).
EMSCRIPTEN_KEEPALIVE void game_safe_area(double left, double right, double top, double bottom) {
    pageInsets = {float(left), float(right), float(top), float(bottom)};
}
// Writes what is pending to the saved-state file, which asks the page for a copy to IndexedDB.
EMSCRIPTEN_KEEPALIVE int game_flush() { return SaveStore::flush() ? 1 : 0; }
// The page's copy of the saved data to IndexedDB has ended; `error` is empty when it succeeded.
// Only now does what waited for those saves go on (a coin order's acknowledgement).
EMSCRIPTEN_KEEPALIVE void game_saved_data_copied(const char* error) {
    if (savedData) savedData->copied(error ? error : "");
}
}

int main(int argc, char** argv) {
    engine::Log::setEcho(true);
    const std::string origin = argc > 1 ? argv[1] : "";
    engine::Settings settings;
    settings.data_dir = kDataDir;
    // The game's server is the one that served the page.
    settings.server_base = origin + "/gameapi";

    engine::Services services = engine::Services::system();
    services.settings = std::move(settings);
    services.browser = std::make_unique<PageBrowser>();
    services.reachability = std::make_unique<PageReachability>();
    // The file vault needs hard links, which the browser's file systems lack; the page seals the
    // password with a key of its own instead.
    services.credentials = std::make_unique<web::PageCredentialVault>();

    game = new Game;
    game->world = std::make_unique<engine::World>(std::move(services));
    SaveStore::openFolder(kDataDir, openSavedData);
    try {
        registerGameScenes();
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
    game->world->loadScene(kFirstScene);

    int width = 0, height = 0;
    emscripten_get_canvas_element_size("#canvas", &width, &height);
    std::string error;
    game->window =
        frontend::GameWindow::open(*game->world, std::max(width, 1), std::max(height, 1), error);
    if (!game->window) {
        std::cerr << "game: " << error << "\n";
        return 1;
    }
    // A browser without a GPU (its WebGL drawn in software, in its GPU process) spends 50 to
    // 100 ms of CPU time showing each picture, unseen by the page: the turning previews of an
    // idle menu keep to their share of a core counting it (there they turn in steps, a few
    // seconds apart).
    if (EM_ASM_INT({ return Module.softwareWebGL ? 1 : 0; }) != 0)
        game->window->setUnseenDrawCost(0.1);
    // A phone's fingers swipe to look round; any other browser's mouse looks through the
    // pointer lock.
    if (EM_ASM_INT({ return matchMedia("(pointer: coarse)").matches ? 1 : 0; }) == 0)
        game->window->setMouseLook(true);
    game->window->step(0);  // the first scene loads at the end of this frame
    // One frame per animation frame of the page; main returns and the page keeps running.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
