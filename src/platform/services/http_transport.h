#pragma once
// HTTPS exchanges that never stall a frame: libcurl's multi interface, driven once a frame on the
// main thread through the network pump. Every exchange ends in exactly one completion, delivered
// on the main thread from `poll`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string url;                   // https only
    std::string body;                  // POSTed as is
    std::vector<std::string> headers;  // "Name: value"
    double timeoutSeconds = 30;        // for the whole exchange, connection included
    std::string caFile;                // an extra trusted certificate file; empty for none
    // Work on the body of a successful answer (status below 400) that must not cost a frame,
    // such as parsing a long list: it runs on a thread of its own once the answer is in, and
    // its result comes with the completion (HttpResult::digested). It must touch nothing but
    // the body. An error it throws is logged and leaves `digested` empty.
    std::function<std::shared_ptr<const void>(const std::string& body)> digest;
};

struct HttpResult {
    static constexpr std::int64_t kNoStatus = 0;

    bool started = true;     // false: the exchange could not even be set up; `error` says why
    bool completed = false;  // the transfer ended without a connection or data error
    std::int64_t status = kNoStatus;       // HTTP status of the answer, kNoStatus when none arrived
    std::string body;                      // the bytes received
    std::string error;                     // what went wrong; empty when nothing did
    std::shared_ptr<const void> digested;  // what the request's `digest` made of the body
};

// One per world (Services::http()); the world's network pump drives its poll.
class HttpTransport {
  public:
    using Done = std::function<void(const HttpResult&)>;

    // Replies larger than this are cut off and fail: a hostile or broken server must not be
    // able to exhaust memory.
    static constexpr std::size_t kMaxBody = 8u << 20;

    HttpTransport();

    // The transport of the world in force (Services::current().http()).
    static HttpTransport& instance();

    // Starts a POST and returns at once. `done` runs exactly once, from a later `poll`, even
    // when the exchange cannot be set up. The certificate is checked against the system's
    // trusted roots plus the request's `caFile`. A failed exchange is never sent again by the
    // transport; libcurl sends it again, with the same headers, when a reused connection dies
    // before the answer begins.
    void post(HttpRequest request, Done done);

    // Advances every exchange without waiting and delivers those that have finished. An error
    // raised by a completion is logged and does not affect the other exchanges.
    void poll();

    // Exchanges started and not yet delivered.
    std::size_t inFlight() const {
        return running_.size() + unstarted_.size() + waiting_.size() + digesting_.size();
    }

    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;
    ~HttpTransport();

  private:
    struct Exchange;
    using ExchangePtr = std::unique_ptr<Exchange>;
    struct SystemRoots;   // the system's trusted roots, read and parsed once
    struct TrustedRoots;  // a parsed certificate store that new connections share

    void fail(ExchangePtr exchange, std::string why);
    // Sets up the transfer of an exchange whose address was checked, once the roots are read.
    void start(ExchangePtr exchange);
    // The system's roots, once the thread reading them is done; false while it is not.
    bool systemRootsReady();
    std::shared_ptr<const TrustedRoots> trustedRoots(const std::string& file, std::string& problem);
    // Runs a finished exchange's completion; an error it raises is logged and goes no further,
    // so the exchanges after it are still delivered. Every platform's transport hands over
    // through this one.
    static void deliver(const Done& done, const HttpResult& result);

    void* multi_ = nullptr;  // CURLM*, kept opaque so callers need not include curl
    std::unordered_map<void*, ExchangePtr> running_;
    std::vector<ExchangePtr> unstarted_;
    // Reading and parsing the system's roots takes tens of milliseconds: a thread of its own
    // does it, started with the transport, and exchanges posted before it is done wait.
    std::future<std::unique_ptr<SystemRoots>> systemLoading_;
    std::unique_ptr<SystemRoots> system_;
    std::vector<ExchangePtr> waiting_;  // for the system's roots
    // Answers whose digest runs, each with its digest's result to come.
    std::vector<std::pair<ExchangePtr, std::future<std::shared_ptr<const void>>>> digesting_;
    std::string extraFile_;
    std::string extraPem_;
    std::shared_ptr<const TrustedRoots> roots_;
};

}  // namespace engine
