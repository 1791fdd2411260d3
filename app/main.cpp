// The game: the desktop window by default, or the headless runner with --headless.
#include <fstream>
#include <iostream>

#include "app_options.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "frontend/desktop/frontend.h"
#include "frontend/window/utf8.h"
#include "headless_runner.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/settings.h"
#include "scenes/scenes.h"

namespace {

// Settings file over the defaults, then the command line over both. Returns false after a
// message when the file cannot be used.
bool applySettings(const AppOptions& o, engine::Settings& s) {
    s.data_dir = engine::Settings::defaultDataDir();
    std::filesystem::path file = o.settingsFile;
    if (file.empty()) {
        std::filesystem::path dir = o.dataDir.empty() ? s.data_dir : o.dataDir;
        if (std::filesystem::exists(dir / "settings.json")) file = dir / "settings.json";
    }
    if (!file.empty()) {
        std::vector<std::string> problems;
        try {
            s = engine::Settings::load(file, problems);
        } catch (const std::exception& e) {
            std::cerr << "error: " << e.what() << "\n";
            return false;
        }
        for (const auto& p : problems) engine::Log::error(p);
    }
    if (!o.dataDir.empty()) s.data_dir = o.dataDir;
    if (o.serverBase) s.server_base = *o.serverBase;
    if (o.caFile) s.ca_file = *o.caFile;
    return true;
}

engine::Services makeServices(const AppOptions& o, engine::Settings settings) {
    engine::Services services = engine::Services::system();
    services.settings = std::move(settings);
    if (o.clock) services.wallClock = std::make_unique<engine::SetWallClock>(*o.clock);
    // Scripts read the addresses from the log; no browser window opens for them.
    if (o.headless) services.browser = std::make_unique<engine::RecordingBrowser>();
    return services;
}

// Every saved key to its value, as the runner's state line shows them. A password an earlier
// installation left in the store reads as stars, like a password field.
nlohmann::json savedState() {
    nlohmann::json saved = nlohmann::json::object();
    for (const auto& e : SaveStore::entries()) {
        const auto* text = std::get_if<std::string>(&e.value);
        if (text && e.key == save_keys::kKeyPassword)
            saved[e.key] = std::string(frontend::codepointCount(*text), '*');
        else
            std::visit([&](const auto& v) { saved[e.key] = v; }, e.value);
    }
    return saved;
}

int play(engine::World& world, const AppOptions& o, std::vector<engine::LogLine> startupLog) {
    std::string first = o.scene.empty() ? kFirstScene : o.scene;
    if (!engine::SceneRegistry::find(first)) {
        std::cerr << "error: no scene named \"" << first << "\"\n";
        return 2;
    }
    world.loadScene(first);
    if (!o.headless) return runWindowed(world, o, savedState, std::move(startupLog));

    HeadlessRunner runner(world, std::cout, savedState, std::move(startupLog));
    world.frame(0);  // the first scene loads at the end of this frame
    if (o.script.empty()) return runner.run(std::cin, std::cerr);
    std::ifstream script(o.script);
    if (!script) {
        std::cerr << "error: cannot read script " << o.script << "\n";
        return 2;
    }
    return runner.run(script, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = AppOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << (error.empty() ? "" : "error: " + error + "\n") << AppOptions::usage();
        return error.empty() ? 0 : 2;
    }
    // The runner prints the log in its state lines; a window keeps it on standard error.
    engine::Log::setEcho(!options->headless);
    std::vector<engine::LogLine> startupLog;
    engine::Settings settings;
    {
        engine::LogCapture startup;
        if (!applySettings(*options, settings)) return 2;
        startupLog = std::move(startup.lines);
    }
    // The world holds every service of the run, the settings and the saved state included.
    engine::World world(makeServices(*options, std::move(settings)));
    {
        // Opening the save file may report a damaged file or an unwritable folder.
        engine::LogCapture opening;
        SaveStore::openFolder(world.services().settings.data_dir);
        for (auto& l : opening.lines) startupLog.push_back(std::move(l));
    }
    try {
        registerGameScenes();  // reads the shipped levels and screen layouts
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        SaveStore::close();
        return 2;
    }
    int code = play(world, *options, std::move(startupLog));
    SaveStore::close();  // a normal exit keeps everything written, flushed or not
    return code;
}
