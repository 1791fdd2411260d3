/*
 * Sends each log line to standard error and then to the registered sinks, through one shared write
 * function. The switches, the sink list and the id counter live in a single process-wide state
 * built on first use. A capture is an ordinary sink that registers when constructed and
 * unregisters when destroyed.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct LogState {
    bool enabled = true;
    bool echo = true;
    int nextId = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& state() {
    static LogState s;
    return s;
}

void write(LogLevel level, std::string_view text) {
    LogState& s = state();
    if (!s.enabled) return;
    LogLine line{level, std::string(text)};
    if (s.echo) {
        std::fprintf(stderr, "[%s] %s\n", level == LogLevel::Error ? "error" : "info",
                     line.text.c_str());
    }
    // A sink may remove itself while we walk; walk a copy.
    auto sinks = s.sinks;
    // A sink added during this walk is not in the copy and first sees the next line.
    for (auto& [id, sink] : sinks) sink(line);
}

}  // namespace

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }
void Log::setEnabled(bool on) { state().enabled = on; }
bool Log::enabled() { return state().enabled; }
void Log::setEcho(bool on) { state().echo = on; }

int Log::addSink(Sink sink) {
    LogState& s = state();
    // Ids count up from 1 and are not reused, so removing an id that is already gone does nothing.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    auto& sinks = state().sinks;
    std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}

// The sink holds a pointer to this capture, which is why the destructor has to remove it.
LogCapture::LogCapture() : id_(Log::addSink([this](const LogLine& l) { lines.push_back(l); })) {}
LogCapture::~LogCapture() { Log::removeSink(id_); }

bool LogCapture::contains(std::string_view fragment) const {
    for (const auto& l : lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::containsError(std::string_view fragment) const {
    for (const auto& l : lines)
        if (l.level == LogLevel::Error && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
