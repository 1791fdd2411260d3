/*
 * Turns the command-line words into an AppOptions in one pass from left to right, stopping at the
 * first bad word. Most flags sit in small tables that pair a name with the place its value goes;
 * those with a format of their own are handled one by one. Numbers go through toNumber before
 * their range is checked, so text that is not a finite number never reaches a field.
 */
#include "app_options.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {
// std::stod stops at the first character it can't use, so `used` must reach the end: "12px" stops
// at 2 of 4 and fails. Empty text and overflow throw, and "inf" or "nan" parse but fail the finite
// test.
bool toNumber(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// "L,R,T,B": four numbers of window pixels, none below 0.
bool readInsets(const std::string& text, frontend::SafeArea& out) {
    float* const sides[] = {&out.left, &out.right, &out.top, &out.bottom};
    std::size_t from = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The fourth number runs to the end of the text, so a fifth one in "1,2,3,4,5" leaves
        // "4,5", which toNumber refuses.
        const std::size_t comma = i < 3 ? text.find(',', from) : text.size();
        if (comma == std::string::npos) return false;
        double d;
        // A failure here can leave earlier sides already written; parse then drops the whole
        // result.
        if (!toNumber(text.substr(from, comma - from), d) || d < 0 || d > 100000) return false;
        *sides[i] = static_cast<float>(d);
        from = comma + 1;
    }
    return true;
}
}  // namespace

const char* AppOptions::usage() {
    return "usage: game [--headless] [--script FILE] [--data-dir DIR] [--settings FILE]\n"
           "            [--scene NAME] [--clock UNIX_SECONDS] [--server-base URL] [--ca-file "
           "FILE]\n"
           "            [--width W --height H] [--safe-area LEFT,RIGHT,TOP,BOTTOM]\n"
           "            [--screenshot FILE.png --frames N]\n";
}

// Index 0 is read as a flag, so `args` must come without the program's name. A repeated flag
// overwrites its earlier value.
std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args,
                                            std::string& error) {
    AppOptions o;
    // Flags that take a text, and where it goes.
    const std::pair<const char*, std::function<void(const std::string&)>> texts[] = {
        {"--script", [&](const std::string& v) { o.script = v; }},
        {"--data-dir", [&](const std::string& v) { o.dataDir = v; }},
        {"--settings", [&](const std::string& v) { o.settingsFile = v; }},
        {"--scene", [&](const std::string& v) { o.scene = v; }},
        {"--server-base", [&](const std::string& v) { o.serverBase = v; }},
        {"--ca-file", [&](const std::string& v) { o.caFile = v; }},
        {"--screenshot", [&](const std::string& v) { o.screenshot = v; }},
    };
    // Flags that take a whole number, with its least value.
    const std::tuple<const char*, int*, int> integers[] = {
        {"--width", &o.width, 320}, {"--height", &o.height, 240}, {"--frames", &o.frames, 1}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // An empty error tells a request for help from a bad command line, whose messages are
            // never empty.
            error = "";
            return std::nullopt;
        }
        if (a == "--headless") {
            o.headless = true;
            continue;
        }
        bool takesValue = a == "--clock" || a == "--safe-area";
        for (const auto& t : texts) takesValue = takesValue || a == t.first;
        for (const auto& n : integers) takesValue = takesValue || a == std::get<0>(n);
        if (!takesValue) {
            error = "unknown option " + a;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        const std::string& v = args[i + 1];
        for (const auto& [flag, set] : texts)
            if (a == flag) set(v);
        for (const auto& [flag, out, min] : integers) {
            if (a != flag) continue;
            double d;
            // The upper bound also keeps the cast to int in range.
            if (!toNumber(v, d) || d != std::floor(d) || d < min || d > 100000) {
                error = a + " needs a whole number of at least " + std::to_string(min);
                return std::nullopt;
            }
            *out = static_cast<int>(d);
        }
        if (a == "--safe-area" && !readInsets(v, o.safeArea)) {
            error = "--safe-area needs four pixel counts of 0 or more: LEFT,RIGHT,TOP,BOTTOM";
            return std::nullopt;
        }
        if (a == "--clock") {
            double t;
            if (!toNumber(v, t) || t < 0) {
                error = "--clock needs Unix seconds";
                return std::nullopt;
            }
            o.clock = t;
        }
        // Steps over the value just used; the loop's own step then reaches the next flag.
        ++i;
    }
    // --frames accepts no less than 1, so 0 here means it was not given.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
    return o;
}
