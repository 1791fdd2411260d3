#include "app_options.h"

#include <cmath>
#include <stdexcept>

namespace {
bool toNumber(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

const char* AppOptions::usage() {
    return "usage: game [--headless [--script FILE]] [--data-dir DIR] [--settings FILE]\n"
           "            [--scene NAME] [--clock UNIX_SECONDS] [--server-base URL] [--ca-file "
           "FILE]\n"
           "            [--width W --height H] [--screenshot FILE.png --frames N]\n";
}

std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args,
                                            std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        auto integer = [&](int& out, int min) {
            const std::string* v = value();
            double d;
            if (!v) return false;
            if (!toNumber(*v, d) || d != std::floor(d) || d < min || d > 100000) {
                error = a + " needs a whole number of at least " + std::to_string(min);
                return false;
            }
            out = static_cast<int>(d);
            return true;
        };
        const std::string* v = nullptr;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            if (!(v = value())) return std::nullopt;
            o.script = *v;
        } else if (a == "--data-dir") {
            if (!(v = value())) return std::nullopt;
            o.dataDir = *v;
        } else if (a == "--settings") {
            if (!(v = value())) return std::nullopt;
            o.settingsFile = *v;
        } else if (a == "--scene") {
            if (!(v = value())) return std::nullopt;
            o.scene = *v;
        } else if (a == "--server-base") {
            if (!(v = value())) return std::nullopt;
            o.serverBase = *v;
        } else if (a == "--ca-file") {
            if (!(v = value())) return std::nullopt;
            o.caFile = *v;
        } else if (a == "--clock") {
            if (!(v = value())) return std::nullopt;
            double t;
            if (!toNumber(*v, t) || t < 0) {
                error = "--clock needs Unix seconds";
                return std::nullopt;
            }
            o.clock = t;
        } else if (a == "--width") {
            if (!integer(o.width, 320)) return std::nullopt;
        } else if (a == "--height") {
            if (!integer(o.height, 240)) return std::nullopt;
        } else if (a == "--frames") {
            if (!integer(o.frames, 1)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!(v = value())) return std::nullopt;
            o.screenshot = *v;
        } else if (a == "--help" || a == "-h") {
            error = "";
            return std::nullopt;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
    return o;
}
