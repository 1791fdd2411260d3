#pragma once
// What the command line asks of one run of the game.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window/screen_mapping.h"

struct AppOptions {
    bool headless = false;
    // Headless: script file, empty reads standard input. Windowed: a script to play in the
    // window instead of the player.
    std::filesystem::path script;
    std::filesystem::path dataDir;  // overrides the settings' data_dir
    std::filesystem::path settingsFile;
    std::string scene;                      // start here instead of the login scene
    std::optional<double> clock;            // simulated wall clock start, Unix seconds
    std::optional<std::string> serverBase;  // overrides the settings' server_base
    std::optional<std::string> caFile;      // overrides the settings' ca_file
    int width = 1280;
    int height = 720;
    // Windowed: parts of the window to keep the controls clear of, window pixels, as a phone's
    // notch and rounded corners would be.
    frontend::SafeArea safeArea;
    std::filesystem::path screenshot;  // windowed: write a PNG after `frames` frames, then quit
    int frames = 0;

    // Parses argv; on a bad command line sets `error` and returns nullopt.
    static std::optional<AppOptions> parse(const std::vector<std::string>& args,
                                           std::string& error);
    static const char* usage();
};
