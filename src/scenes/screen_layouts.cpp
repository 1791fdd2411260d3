/*
 * Loads layouts by name into a process-wide cache, which loadShippedLayouts() fills ahead of use.
 */
#include "scenes/screen_layouts.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr std::string_view kLayouts[] = {"banner",       "Login",   "PasswordPopupTest",
                                         "LoadingScene", "Demo",    "LevelSelection",
                                         "GamePlay",     "MainMenu"};

}  // namespace

std::shared_ptr<const engine::UiLayout> shippedLayout(std::string_view name) {
    static std::mutex lock;
    // std::less<> lets find() take a string_view without building a string.
    static std::map<std::string, std::shared_ptr<const engine::UiLayout>, std::less<>> cache;
    // Held through the load as well, so two threads asking for a new name read the file once; if
    // load() throws, nothing is cached and the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto file = std::filesystem::path(GAME_ASSETS_DIR) / "ui" / (std::string(name) + ".json");
    auto layout = std::make_shared<const engine::UiLayout>(engine::UiLayout::load(file));
    cache.emplace(std::string(name), layout);
    return layout;
}

void loadShippedLayouts() {
    for (std::string_view name : kLayouts) shippedLayout(name);
}

void offerPageButton(engine::SceneWiring& ui, std::string_view path, const std::string& page) {
    if (page.empty()) ui.object(path).setActive(false);
}
