/*
 * Turns the program's arguments into server options. parse() fills in the default data folder,
 * walks the arguments once and lets a later flag overwrite an earlier one. The database choice is
 * held back until the walk is over, because loading a settings file replaces the whole
 * configuration. Bad input ends in std::invalid_argument with text for the user.
 */
#include "backend/command_line.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace gameserver {
namespace {

int portNumber(const std::string& text) {
    std::size_t used = 0;
    int port = -1;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
    }
    // stoi() stops at the first character it cannot use, so "8443x" gives used 4 of 5 and is
    // refused. When it throws, port is still -1, which also catches empty text, where used and
    // size are both 0.
    if (used != text.size() || port < 0 || port > 65535)
        throw std::invalid_argument("--port needs a number from 0 to 65535, not \"" + text + "\"");
    return port;
}

}  // namespace

// A variable that is set but empty counts as unset. With neither variable, the folder lies under
// the current directory.
std::filesystem::path CommandLine::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "squadstrike-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "squadstrike-server";
    return std::filesystem::current_path() / "squadstrike-server-data";
}

// The default folder is worked out at the call, so the text shows the path this user would get.
std::string CommandLine::usage() {
    return "usage: gameserver [options]\n"
           "  --address ADDR   address to listen on (default 127.0.0.1)\n"
           "  --port N         port to listen on (default 8443; 0 picks a free one)\n"
           "  --data-dir DIR   database, certificate and key (default " +
           defaultDataDir().string() +
           ")\n"
           "  --cert FILE      certificate to serve instead of the self-signed one\n"
           "  --key FILE       private key of --cert\n"
           "  --config FILE    JSON settings (session expiry, throttling, body limit,\n"
           "                   paymentStatus values, argon2 cost, worker pool, packs)\n"
           "  --database URL   postgresql://USER@HOST:PORT/DB to share one PostgreSQL\n"
           "                   database between servers (password from ~/.pgpass or\n"
           "                   PGPASSWORD); default: the SQLite file in the data folder\n"
           "  --help           this text\n"
           "On start one JSON line on standard output gives the port, the base address for\n"
           "the game's server_base and the certificate for its ca_file; the access log\n"
           "follows as one JSON line per request. SIGTERM or SIGINT stops the server.\n";
}

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
    CommandLine line;
    line.options.data_dir = defaultDataDir();
    std::optional<std::string> database;  // over the settings file's, wherever it stands
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        bool inline_value = false;
        // Splits at the first "=", so "--config=a=b" gives the flag "--config" and the value
        // "a=b".
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            // Kept apart from the value itself, so "--port=" means an empty value and does not
            // swallow the next argument.
            inline_value = true;
        }
        if (flag == "--help" || flag == "-h") {
            line.help = true;
            // Reading goes on after a help flag, so a bad argument further along still throws.
            continue;
        }
        // Moves i past the value it takes, so a branch may call it once at most. For "--port 8443"
        // at index 0 it returns args[1], and the loop continues at index 2.
        auto take = [&]() -> std::string {
            if (inline_value) return value;
            if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
            return args[++i];
        };
        if (flag == "--address")
            line.options.address = take();
        else if (flag == "--port")
            line.options.port = portNumber(take());
        else if (flag == "--data-dir")
            line.options.data_dir = take();
        else if (flag == "--cert")
            line.options.cert_file = take();
        else if (flag == "--key")
            line.options.key_file = take();
        else if (flag == "--config")
            line.options.config = ServerConfig::load(take());
        else if (flag == "--database")
            database = take();
        else
            throw std::invalid_argument("unknown option " + flag);
    }
    // Applied after the loop, so the flag wins even when --config comes later.
    if (database) {
        if (database->empty()) throw std::invalid_argument("--database needs a value");
        line.options.config.database = *database;
    }
    // Checked at the end, which covers both "--address=" and an empty argument after the flag.
    if (line.options.address.empty()) throw std::invalid_argument("--address needs a value");
    if (line.options.data_dir.empty()) throw std::invalid_argument("--data-dir needs a value");
    return line;
}

}  // namespace gameserver
