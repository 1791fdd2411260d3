#pragma once
// The diagnostic log: information and error lines for developers and tests, never for players.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    using Sink = std::function<void(const LogLine&)>;

    static void info(std::string_view text);
    static void error(std::string_view text);

    // Switched off, the log drops every line (sinks included).
    static void setEnabled(bool on);
    static bool enabled();

    // Lines are echoed to standard error unless switched off (tests and the headless runner
    // keep their output clean).
    static void setEcho(bool on);

    // Sinks see every line; the returned id removes the sink again.
    static int addSink(Sink sink);
    static void removeSink(int id);
};

// Collects lines while it lives; tests read `lines`.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines;
    bool contains(std::string_view fragment) const;
    bool containsError(std::string_view fragment) const;
    void clear() { lines.clear(); }

  private:
    int id_;
};

}  // namespace engine
