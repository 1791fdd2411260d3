#pragma once
// One JSON line per request: when, from where, what, the outcome and how long it took. Bodies
// are never written, and pay links are cut to their prefix, so the log holds no password,
// session id or pay token. Lines are written by a thread of the log's own, so a slow reader of
// the log never holds up a connection.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace gameserver {

// What is logged of one request.
struct AccessEntry {
    std::string remote;
    std::string method;
    std::string path;  // as requested; cut by loggedPath() when written
    int status = 0;
    std::size_t bytes_in = 0;
    std::size_t bytes_out = 0;
    std::optional<int> code;  // the reply's "code", for replies with an envelope
    bool replayed = false;    // the kept reply of an earlier request with the same key
    std::optional<double> ms;
};

class AccessLog {
  public:
    // `target`: a file to append to, or empty for standard output.
    explicit AccessLog(const std::string& target);
    // Writes every line still queued.
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Queues the entry, stamped with the time now; past kMaxQueued waiting entries it is dropped
    // and counted instead, and the next line written says how many were lost. The line is made
    // by the log's thread: the caller, a connection's thread, only hands the entry over.
    void write(AccessEntry entry);
    // One request refused, or connection closed unanswered, for `reason` (a short fixed text,
    // never anything a client chose). Refusals come in floods, so they are counted rather than
    // written: once a second a line per reason says how many there were.
    void refused(const std::string& reason);
    // Whether an answer is a refusal for refused() rather than a line of its own: a malformed,
    // oversized or unknown request, a throttled or busy one. A server failure (500) is no
    // refusal.
    static bool isRefusal(int status, std::optional<int> code);
    // A request path as it may be written anywhere: pay tokens cut, long paths shortened.
    static std::string loggedPath(const std::string& path);

    static constexpr std::size_t kMaxQueued = 100000;

  private:
    struct Queued {
        AccessEntry entry;
        std::chrono::system_clock::time_point at;
    };
    static std::string line(const Queued& q);
    void run();

    std::FILE* out_;
    bool owned_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    uint64_t dropped_ = 0;
    std::map<std::string, uint64_t> refused_;  // since the last summary
    std::chrono::steady_clock::time_point summarised_ = std::chrono::steady_clock::now();
    bool closing_ = false;
    std::thread writer_;
};

}  // namespace gameserver
