#pragma once
// The game's settings: one JSON file, every key optional; command-line flags override it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Settings {
    // The members are spelt as the keys of the settings file they are read from.
    // NOLINTBEGIN(readability-identifier-naming)
    std::string server_base;  // base address of the game server, ending in "/gameapi"
    std::string ca_file;      // extra trusted certificate (the reference server's own)
    std::string maker_page;   // addresses opened in the system browser; empty opens nothing
    std::string rating_page;
    std::string privacy_page;
    int paid_status = 1;             // the "paymentStatus" value that means paid
    double http_timeout = 30;        // seconds for one whole exchange with the game server
    std::filesystem::path data_dir;  // default: $XDG_DATA_HOME/squadstrike
    // NOLINTEND(readability-identifier-naming)

    // The settings of the world in force (Services::current()).
    static Settings& current();

    // Reads `file` over the defaults. Unknown keys and values of the wrong kind are reported in
    // `problems` (the rest still applies); an unreadable or malformed file throws
    // std::runtime_error naming the file.
    static Settings load(const std::filesystem::path& file, std::vector<std::string>& problems);

    // The data folder a run uses when neither the file nor a flag names one.
    static std::filesystem::path defaultDataDir();
};

}  // namespace engine
