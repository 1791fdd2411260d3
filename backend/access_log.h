#pragma once
// One JSON line per request: when, from where, what, the outcome and how long it took. Bodies
// are never written, and pay links are cut to their prefix, so the log holds no password,
// session id or pay token.
#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace gameserver {

class AccessLog {
  public:
    // `target`: a file to append to, or empty for standard output.
    explicit AccessLog(const std::string& target);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // Called on the worker thread when a request starts, and by a handler that answered with
    // an envelope; the line written at the end of the request carries both.
    static void requestStarted();
    static void envelopeCode(int code);
    // The answer was the kept reply of an earlier request with the same Idempotency-Key.
    static void replayed();

    void write(const httplib::Request& request, const httplib::Response& response);
    // A request path as it may be written anywhere: pay tokens cut, long paths shortened.
    static std::string loggedPath(const std::string& path);

  private:
    std::mutex mutex_;
    std::FILE* out_;
    bool owned_;
};

}  // namespace gameserver
