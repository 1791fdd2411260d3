#pragma once
// The gameserver program's flags.
#include <string>
#include <vector>

#include "backend/game_server.h"

namespace gameserver {

struct CommandLine {
    ServerOptions options;
    bool help = false;

    // Reads the flags (and the settings file that --config names). Throws std::invalid_argument
    // with a message for the user.
    static CommandLine parse(const std::vector<std::string>& args);
    static std::string usage();
    // $XDG_DATA_HOME/squadstrike-server, else ~/.local/share/squadstrike-server.
    static std::filesystem::path defaultDataDir();
};

}  // namespace gameserver
