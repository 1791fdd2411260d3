#include "backend/access_log.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace gameserver {
namespace {

using SteadyClock = std::chrono::steady_clock;

// What is known of the request this worker thread is serving.
struct Trace {
    std::optional<SteadyClock::time_point> start;
    std::optional<int> code;
    bool replayed = false;
};
thread_local Trace trace;

constexpr std::size_t kMaxPath = 200;

std::string utcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

}  // namespace

AccessLog::AccessLog(const std::string& target) : out_(stdout), owned_(false) {
    if (target.empty()) return;
    out_ = std::fopen(target.c_str(), "ae");
    if (!out_)
        throw std::runtime_error("cannot open access log " + target + ": " + std::strerror(errno));
    owned_ = true;
}

AccessLog::~AccessLog() {
    if (owned_) std::fclose(out_);
}

std::string AccessLog::loggedPath(const std::string& path) {
    if (path.rfind("/pay/", 0) == 0) return "/pay/***";
    return path.size() > kMaxPath ? path.substr(0, kMaxPath) + "..." : path;
}

void AccessLog::requestStarted() { trace = Trace{SteadyClock::now(), std::nullopt, false}; }

void AccessLog::envelopeCode(int code) { trace.code = code; }

void AccessLog::replayed() { trace.replayed = true; }

void AccessLog::write(const httplib::Request& request, const httplib::Response& response) {
    nlohmann::ordered_json line = {
        {"event", "request"},
        {"time", utcNow()},
        {"remote", request.remote_addr},
        {"method", request.method},
        {"path", loggedPath(request.path)},
        {"status", response.status},
        {"bytes_in", request.body.size()},
        {"bytes_out", response.body.size()},
    };
    if (trace.code) line["code"] = *trace.code;
    if (trace.replayed) line["replayed"] = true;
    if (trace.start) {
        std::chrono::duration<double, std::milli> took = SteadyClock::now() - *trace.start;
        line["ms"] = std::round(took.count() * 1000) / 1000;
    }
    trace = Trace{};
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace gameserver
