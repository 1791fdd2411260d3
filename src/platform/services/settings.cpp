/*
 * Works out the settings a run starts from. load() reads the whole file, parses it as JSON and
 * lays each recognised key over the defaults; a file it cannot use throws, while a single bad key
 * only adds a line to `problems` and leaves that setting at its default. defaultDataDir() supplies
 * the data folder for load() and also for the password vault when none is set.
 */
#include "platform/services/settings.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/services/services.h"

namespace engine {

Settings& Settings::current() { return Services::current().settings; }

std::filesystem::path Settings::defaultDataDir() {
    // A variable that is set but empty counts as unset. With XDG_DATA_HOME=/d the result is
    // /d/squadstrike. The path is only put together here; no folder is created.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "squadstrike";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "squadstrike";
    return std::filesystem::current_path() / "squadstrike-data";
}

Settings Settings::load(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read settings file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off: bad text, an empty file included, comes back
    // as a discarded value and is reported below with the file's name.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw std::runtime_error("settings file " + file.string() + " is not a JSON object");

    Settings s;
    // The member's own default is an empty path, so it is filled in before the keys are read.
    s.data_dir = defaultDataDir();
    // Leaves `out` untouched when the value is not a text, which is what keeps the default in
    // place.
    auto textKey = [&](const std::string& key, const nlohmann::json& v, std::string& out) {
        if (v.is_string())
            out = v.get<std::string>();
        else
            problems.push_back("settings key \"" + key + "\" must be a text");
    };
    for (auto& [key, value] : doc.items()) {
        if (key == "server_base")
            textKey(key, value, s.server_base);
        else if (key == "ca_file")
            textKey(key, value, s.ca_file);
        else if (key == "maker_page")
            textKey(key, value, s.maker_page);
        else if (key == "rating_page")
            textKey(key, value, s.rating_page);
        else if (key == "privacy_page")
            textKey(key, value, s.privacy_page);
        else if (key == "data_dir") {
            // Read into a separate string so that an empty text or a value of the wrong kind does
            // not replace the default folder.
            std::string dir;
            textKey(key, value, dir);
            if (!dir.empty()) s.data_dir = dir;
        } else if (key == "paid_status") {
            // A number beyond an int would wrap into another status (2^32 + 1 into 1).
            const bool fits =
                value.is_number_unsigned()
                    ? value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<int>::max()}
                    : value.is_number_integer() &&
                          value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                          value.get<std::int64_t>() <= std::numeric_limits<int>::max();
            // The parser stores non-negative integers as unsigned and negative ones as signed,
            // hence the two range tests above. 2147483648 fails the first, and 1.0 fails both
            // because it is a floating-point number.
            if (fits)
                s.paid_status = static_cast<int>(value.get<std::int64_t>());
            else
                problems.push_back(
                    "settings key \"paid_status\" must be an integer from -2147483648 to "
                    "2147483647");
        } else if (key == "http_timeout") {
            // Below a second no exchange completes; above an hour a dead server freezes the
            // spinner for good.
            if (value.is_number() && value.get<double>() >= 1 && value.get<double>() <= 3600)
                s.http_timeout = value.get<double>();
            else
                problems.push_back(
                    "settings key \"http_timeout\" must be a number of seconds from 1 to 3600; "
                    "the default of 30 is used");
        } else {
            // Reading goes on, so one misspelt key does not cost the settings after it.
            problems.push_back("unknown settings key \"" + key + "\" in " + file.string());
        }
    }
    return s;
}

}  // namespace engine
