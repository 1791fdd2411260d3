#include "backend/game_server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
// clang-format off
#include <utility>  // before Asio, whose awaitable uses std::exchange without including it
#include <boost/asio.hpp>
// clang-format on
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/access_log.h"
#include "backend/address_shares.h"
#include "backend/allocator.h"
#include "backend/client_address.h"
#include "backend/database.h"
#include "backend/db_failure_store.h"
#include "backend/game_api.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/pay_page.h"
#include "backend/self_signed_certificate.h"
#include "backend/static_files.h"
#include "backend/tls_socket.h"
#include "backend/worker_pool.h"

namespace gameserver {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Request = http::request<http::string_body>;
using Parser = http::request_parser<http::string_body>;
using SteadyClock = std::chrono::steady_clock;

constexpr char kJson[] = "application/json";
constexpr char kHtml[] = "text/html; charset=utf-8";
// The pay page carries its token in the address: it must not leak through a Referer, a cache or
// a frame of some other site.
const std::pair<const char*, const char*> kPageHeaders[] = {
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'"},
};

// A new connection's first read; later ones reuse the buffer.
constexpr std::size_t kReadChunk = 4096;
// After an answer that ends a connection the client may still be sending the rest of its
// request: it is read and dropped for a moment, so closing does not reset the connection
// before the client has read the answer.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 1 << 20;
// Newcomers past max_connections are told so with HTTP 503 (a handshake and a short reply);
// this many at once, and past that closed unanswered.
constexpr std::size_t kMaxRefusing = 64;
// With every connection taken, one that has waited this long for a whole request is closed to
// make room for a newcomer; a connection younger than this has had no time to be slow.
constexpr std::chrono::milliseconds kShedAfter{1000};
// glibc's allocator keeps what closed connections freed, spread over its per-thread arenas,
// rather than give it back to the system: once this many have closed it is told to, at most once
// a check. The trim locks each arena in turn: some 10 ms after 3,000 closed, 45 ms after 10,000.
// mimalloc gives pages back as they empty; it is told only to collect what it still holds.
constexpr std::size_t kTrimAfterClosed = 256;
constexpr std::chrono::milliseconds kTrimCheck{1000};
// The TLS 1.2 suites: ECDHE with AES-GCM (fast where the CPU has AES instructions) or
// ChaCha20-Poly1305.
constexpr char kTls12Ciphers[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

void prepareDataDir(const std::filesystem::path& dir) {
    if (dir.empty()) throw std::invalid_argument("no data folder given");
    std::error_code error;
    if (std::filesystem::create_directories(dir, error))
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, error);
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("cannot create data folder " + dir.string() +
                                 (error ? ": " + error.message() : ""));
}

std::string urlHost(const std::string& address) {
    if (address.empty() || address == "0.0.0.0") return "127.0.0.1";
    if (address == "::") return "[::1]";
    if (address.find(':') != std::string::npos) return "[" + address + "]";
    return address;
}

// One answer as it goes on the wire.
struct Answer {
    int status = 200;
    std::string body;
    bool page = false;        // HTML of the pay page; otherwise a JSON envelope
    std::optional<int> code;  // the envelope's "code"
    bool replayed = false;
    int retry_after = 0;  // seconds, for a Retry-After header; 0: none
    // A file of the web build: its own type and headers, and for HEAD no body.
    std::string type{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::size_t length = 0;
    bool head = false;
};

Answer fromReply(const HttpReply& reply) {
    return Answer{reply.status, reply.body, false, reply.code, reply.replayed, reply.retry_after};
}

Answer envelope(int status, const ApiReply& reply) {
    return fromReply(GameApi::httpReply(status, reply));
}

Answer fromPage(const PageReply& page) {
    return Answer{page.status, page.html, true, {}, false, 0};
}

bool isPayPath(const std::string& path) { return path.rfind("/pay/", 0) == 0; }

Answer fromFile(StaticReply reply, bool head) {
    Answer a{reply.status, std::move(reply.body), false, {}, false, 0};
    a.type = std::move(reply.type);
    a.headers = std::move(reply.headers);
    a.length = reply.length;
    a.head = head;
    return a;
}

std::string pathOf(beast::string_view target) {
    return std::string(target.substr(0, target.find('?')));
}

// A refusal before the request is carried out: a page of the pay page's kind under "/pay/",
// an envelope anywhere else.
Answer refusal(const std::string& path, int status, const std::string& msg) {
    if (isPayPath(path)) return fromPage(PayPage::failure(status));
    return envelope(status, ApiReply{status, msg, nullptr});
}

// No room for the request now. The game shows a "msg" only with HTTP 200, so a player's request
// gets the envelope's 503 (or `reply`) in a 200; other clients read Retry-After.
Answer serverBusy(const std::string& path, const ApiReply& reply = GameApi::busy()) {
    Answer answer = isPayPath(path) ? fromPage(PayPage::failure(503)) : envelope(200, reply);
    answer.retry_after = reply.retry_after;
    return answer;
}

// A request that failed on the server: the pay page's error page, or the envelope's 500.
Answer serverFailure(const std::string& path) {
    return isPayPath(path) ? fromPage(PayPage::failure(500))
                           : envelope(500, GameApi::serverError());
}

// Every header `name` of the request as one value, the way HTTP combines repeated fields; none
// without the header.
std::optional<std::string> joinedField(const Request& request, beast::string_view name) {
    auto [from, to] = request.equal_range(name);
    if (from == to) return std::nullopt;
    std::string value;
    for (auto it = from; it != to; ++it) {
        if (!value.empty() || it != from) value += ", ";
        value += std::string(it->value());
    }
    return value;
}

// The answer to a request that could not be read, or none when the connection just ends (the
// client left, went quiet or the server is stopping).
std::optional<Answer> unreadable(const std::string& path, beast::error_code ec) {
    if (ec == http::error::body_limit) return envelope(413, GameApi::bodyTooLarge());
    if (ec == http::error::header_limit)
        return refusal(path, 431, "Request header fields too large");
    const bool http_fault =
        &ec.category() == &beast::error_code(http::error::bad_method).category();
    if (http_fault && ec != http::error::end_of_stream && ec != http::error::partial_message &&
        ec != http::error::need_more)
        return refusal(path, 400, "Bad request");
    return std::nullopt;
}

net::awaitable<Answer> ready(Answer answer) { co_return answer; }

// Whether a whole header at the start of `data` folds a field over lines (a line starting with a
// space or tab). Beast would join such lines, while a proxy in front may read them otherwise: a
// way to slip a field past it, so the request is refused. `scanned` is how far the header's end
// was looked for before, so a header sent a byte at a time is not searched again and again.
bool foldedHeader(std::string_view data, std::size_t& scanned) {
    const std::size_t from = scanned > 3 ? scanned - 3 : 0;
    const std::size_t end = data.find("\r\n\r\n", from);
    if (end == std::string_view::npos) {
        scanned = data.size();
        return false;
    }
    const std::string_view header = data.substr(0, end + 2);
    for (std::size_t at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
         at = header.find('\n', at + 1))
        if (header[at + 1] == ' ' || header[at + 1] == '\t') return true;
    return false;
}

// A refusal of a request by its header alone: too many fields (their bytes are bounded by the
// parser), or a compressed body, whose size says nothing about what it unpacks to.
std::optional<Answer> refusedHeader(const Request& request, const std::string& path,
                                    const ServerConfig& config) {
    if (std::distance(request.begin(), request.end()) > config.max_header_fields)
        return refusal(path, 431, "Request header fields too large");
    if (request.find(http::field::content_encoding) != request.end())
        return refusal(path, 415, "Compressed request bodies are not accepted");
    return std::nullopt;
}

// The database answers a worker pool still owes the I/O thread running on this thread (none on
// other threads). While some are owed the thread looks for them for a moment before it sleeps:
// such a request takes some tens of microseconds, less than a sleep and a wake-up cost, and a
// wake-up on a busy machine can wait for a core for milliseconds. Password checks take far
// longer and are not waited for this way.
thread_local std::atomic<int>* owed_answers = nullptr;
constexpr auto kAnswerSpin = std::chrono::microseconds(200);

void runIoThread(net::io_context& io, std::atomic<int>& owed) {
    owed_answers = &owed;
    while (io.run_one() > 0) {
        auto until = SteadyClock::now() + kAnswerSpin;
        while (!io.stopped()) {
            if (io.poll() > 0) {
                until = SteadyClock::now() + kAnswerSpin;
                continue;
            }
            if (owed.load(std::memory_order_acquire) == 0 || SteadyClock::now() >= until) break;
            std::this_thread::yield();
        }
    }
    owed_answers = nullptr;
}

// Runs `work` on `pool` and resumes the connection on its own executor with the answer; a full
// queue answers 503 at once. The initiation holds only a pointer: GCC's coroutines destroy some
// by-value captures of an initiation twice.
template <class Work>
struct PoolJob {
    WorkerPool& pool;
    std::string path;
    Work work;
    bool quick;             // database work: the I/O thread looks for its answer before it sleeps
    AddressShares* shares;  // when given, the job runs as the client's share allows
    std::string address;    // the client's
};

template <class Work>
net::awaitable<Answer> onPool(WorkerPool& pool, std::string path, Work work, bool quick,
                              AddressShares* shares = nullptr, std::string address = {}) {
    auto* job = new PoolJob<Work>{pool,  std::move(path), std::move(work),
                                  quick, shares,          std::move(address)};
    auto initiate = [job](auto handler) {
        std::unique_ptr<PoolJob<Work>> owned(job);
        using Handler = decltype(handler);
        auto shared = std::make_shared<Handler>(std::move(handler));
        std::atomic<int>* owed = owned->quick ? owed_answers : nullptr;
        if (owed) owed->fetch_add(1, std::memory_order_acq_rel);
        auto finish = [shared, owed](Answer answer) {
            auto executor = net::get_associated_executor(*shared);
            net::post(executor, [shared, owed, answer = std::move(answer)]() mutable {
                if (owed) owed->fetch_sub(1, std::memory_order_acq_rel);
                (*shared)(std::move(answer));
            });
        };
        auto run = [finish, work = std::move(owned->work), path = owned->path]() mutable {
            Answer answer;
            try {
                answer = work();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "gameserver: %s failed: %s\n",
                             AccessLog::loggedPath(path).c_str(), e.what());
                answer = serverFailure(path);
            }
            finish(std::move(answer));
        };
        if (!owned->shares) {
            if (!owned->pool.submit(std::move(run))) finish(serverBusy(owned->path));
            return;
        }
        switch (owned->shares->submit(owned->address, owned->pool, std::move(run))) {
            case AddressShares::Outcome::kSubmitted:
            case AddressShares::Outcome::kWaiting:
                break;
            case AddressShares::Outcome::kRefused:
                finish(serverBusy(owned->path, GameApi::tooManyAtOnce()));
                break;
            case AddressShares::Outcome::kPoolFull:
                finish(serverBusy(owned->path));
                break;
        }
    };
    return net::async_initiate<const net::use_awaitable_t<>&, void(Answer)>(initiate,
                                                                            net::use_awaitable);
}

}  // namespace

// One I/O context per I/O thread, each connection on one of them for its life: nothing of a
// connection is shared between threads, so no strand and no lock of a shared scheduler sits on
// the path of a request.
struct GameServer::Net {
    Net(unsigned io_threads, const TrustedProxies& proxies) : clients(proxies) {
        for (unsigned i = 0; i < std::max(1u, io_threads); ++i) {
            contexts.push_back(std::make_unique<net::io_context>(1));
            // A context with no connection yet must not end its thread.
            idle_guards.push_back(net::make_work_guard(*contexts.back()));
        }
        owed = std::make_unique<std::atomic<int>[]>(contexts.size());
        acceptor.emplace(*contexts.front());
    }
    net::io_context& nextContext() { return *contexts[next_context++ % contexts.size()]; }
    // Under `mutex`: the connection that has waited longest for a whole request, since
    // `before` at the latest, and is not closing already; none when there is none. The caller
    // lets go of it after the mutex.
    std::shared_ptr<Connection> slowest(SteadyClock::time_point before);

    net::awaitable<void> acceptLoop(GameServer& server);
    // Gives memory back to the system after many connections have closed: see kTrimAfterClosed.
    net::awaitable<void> trimLoop();

    // Declared before the I/O contexts: destroying them ends the connections still held by its
    // handlers, and those deregister here and still hold their TLS state.
    std::mutex mutex;
    std::condition_variable drained;
    std::unordered_map<std::string, std::size_t> per_address;
    std::size_t open = 0;
    std::size_t refusing = 0;
    std::size_t closed_since_trim = 0;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;
    std::atomic<bool> stopping{false};
    ClientAddresses clients;
    ssl::context tls{ssl::context::tls_server};

    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::unique_ptr<std::atomic<int>[]> owed;  // per context: see runIoThread
    std::vector<net::executor_work_guard<net::io_context::executor_type>> idle_guards;
    std::size_t next_context = 0;  // used by the accept loop only
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
};

// One client connection: a loop of reading a request, carrying it out on a worker and writing
// the answer, under a deadline at every step.
class GameServer::Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(GameServer& server, Net& net, tcp::socket socket, std::string address, bool refused)
        : server_(server),
          net_(net),
          stream_(std::move(socket), net.tls.native_handle()),
          watchdog_(stream_.get_executor()),
          address_(std::move(address)),
          counted_as_(throttledAs(address_)),
          client_(address_),
          refused_(refused) {
        waitingSince(SteadyClock::now());
    }

    ~Connection() {
        std::lock_guard lock(net_.mutex);
        net_.connections.erase(this);
        ++net_.closed_since_trim;
        if (refused_) {
            --net_.refusing;
        } else {
            --net_.open;
            auto it = net_.per_address.find(counted_as_);
            if (it != net_.per_address.end() && --it->second == 0) net_.per_address.erase(it);
        }
        net_.drained.notify_all();
    }

    // Makes the connection's handshake, then serves its requests; the connection lives as long
    // as something waits on it.
    static void start(std::shared_ptr<Connection> self);

    // On the connection's own executor: a connection waiting for (more of) a request is cut
    // off; one carrying out or answering a request ends after its answer. `force` cuts it off
    // whatever it does.
    void interrupt(bool force) {
        auto self = shared_from_this();
        net::post(stream_.get_executor(), [self, force] {
            beast::error_code ignored;
            if (force)
                self->stream_.next_layer().close(ignored);
            else if (self->reading_)
                self->stream_.next_layer().cancel(ignored);
        });
    }

    // Since when the connection has waited for a whole request from the client: its start, or
    // the end of its last answer. None (max) while the server has a request of it.
    SteadyClock::time_point waitingSince() const {
        return SteadyClock::time_point(
            SteadyClock::duration(waiting_since_.load(std::memory_order_relaxed)));
    }
    bool refused() const { return refused_; }
    bool closingToMakeRoom() const { return shed_.load(); }
    // Closes the connection to make room for a newcomer; true unless it was closing already.
    bool shed() {
        if (shed_.exchange(true)) return false;
        interrupt(true);
        return true;
    }

  private:
    struct EndUnlessHandedOn;
    void waitingSince(SteadyClock::time_point at) {
        waiting_since_.store(at.time_since_epoch().count(), std::memory_order_relaxed);
    }
    // The step under way must end within `time`, or the connection is closed. Setting it is a
    // store: the watchdog looks when the deadline it last saw comes, which spares each read and
    // write a timer of its own.
    void expiresAfter(SteadyClock::duration time) {
        deadline_ = SteadyClock::now() + time;
        // A nearer deadline than the one the watchdog sleeps towards wakes it to look again.
        if (deadline_ < watchdog_.expiry()) watchdog_.cancel();
    }
    // While the server carries a request out the client has nothing to do in time.
    void noDeadline() { deadline_ = SteadyClock::time_point::max(); }
    // Closes the connection once a deadline passes; ends with the connection's loop. A plain
    // handler rather than a coroutine: it holds only its pointer while it sleeps.
    static void watch(std::shared_ptr<Connection> self);
    // Feeds `parser` from `buffer_`, reading from the client whenever it needs more, until it has
    // the request's header (`whole` false) or all of it. Done here rather than by Beast's read
    // operations: a request nearly always arrives in one piece, and each of those would queue
    // one more completion.
    net::awaitable<void> read(Parser& parser, bool whole, beast::error_code& ec);
    net::awaitable<void> handshake();
    // Waits for the client's next request with a plain handler: an idle connection holds no
    // coroutine frame, only this wait and the watchdog's.
    static void awaitRequest(std::shared_ptr<Connection> self);
    // Serves requests while the client has sent some, then waits for the next again.
    net::awaitable<void> serve();
    // Reads one request from what the client sent, carries it out and answers it; whether the
    // connection goes on to the next. `served` counts the requests answered.
    net::awaitable<bool> serveOne(int64_t& served);
    // Ends the connection: the watchdog stops and the socket closes.
    void end();
    // The request carried out on the worker pool of its kind.
    net::awaitable<Answer> carryOut(const Request& request, const std::string& path);
    net::awaitable<void> write(const Request& request, const Answer& answer, bool keep_alive,
                               beast::error_code& ec);
    net::awaitable<void> linger();
    void log(const Request& request, const std::string& path, const Answer& answer,
             std::size_t bytes_in, SteadyClock::time_point started);

    GameServer& server_;
    Net& net_;
    TlsSocket stream_;
    net::steady_timer watchdog_;
    SteadyClock::time_point deadline_;
    bool finished_ = false;  // the connection has ended; the watchdog stops
    int64_t served_ = 0;     // requests answered
    std::string address_;
    std::string counted_as_;  // the address as connections_per_address counts it (IPv6 by /64)
    std::string client_;  // of the request being served: the peer, or whom a trusted proxy names
    beast::flat_buffer buffer_;  // what the client sent and no request has used yet
    bool refused_;
    bool reading_ = true;  // waiting for the client rather than for the server's answer
    // Read by the accept loop, which picks the connection to shed: see waitingSince().
    std::atomic<SteadyClock::rep> waiting_since_{0};
    std::atomic<bool> shed_{false};
};

std::shared_ptr<GameServer::Connection> GameServer::Net::slowest(SteadyClock::time_point before) {
    // Raw pointers while looking: under the mutex every connection in the map is alive (its
    // destructor waits for the mutex), and a shared pointer let go here could be the last one,
    // whose destructor would take the mutex again.
    Connection* found = nullptr;
    SteadyClock::time_point oldest = before;
    for (auto& [raw, weak] : connections) {
        if (raw->refused() || raw->closingToMakeRoom() || raw->waitingSince() > oldest) continue;
        oldest = raw->waitingSince();
        found = raw;
    }
    return found ? connections[found].lock() : nullptr;
}

// However a coroutine of the connection ends, an exception included, the connection ends with
// it, unless it handed the connection on to the next wait.
struct GameServer::Connection::EndUnlessHandedOn {
    Connection& c;
    bool handed_on = false;
    ~EndUnlessHandedOn() {
        if (!handed_on) c.end();
    }
};

void GameServer::Connection::start(std::shared_ptr<Connection> self) {
    self->expiresAfter(std::chrono::seconds(self->server_.options_.config.header_timeout_seconds));
    watch(self);
    auto executor = self->stream_.get_executor();
    net::co_spawn(
        executor, [self = std::move(self)]() { return self->handshake(); }, net::detached);
}

net::awaitable<void> GameServer::Connection::handshake() {
    EndUnlessHandedOn ender{*this};
    beast::error_code ec;
    co_await stream_.handshake(ec);
    if (ec) co_return;
    ender.handed_on = true;
    awaitRequest(shared_from_this());
}

void GameServer::Connection::awaitRequest(std::shared_ptr<Connection> self) {
    Connection& c = *self;
    const ServerConfig& config = c.server_.options_.config;
    c.reading_ = true;
    if (c.net_.stopping) {
        c.end();
        return;
    }
    // The header's deadline starts with its first byte.
    c.expiresAfter(std::chrono::seconds(c.served_ == 0 ? config.header_timeout_seconds
                                                       : config.keep_alive_seconds));
    // An idle connection holds no buffer: there may be thousands of them.
    c.buffer_.shrink_to_fit();
    auto serve = [](std::shared_ptr<Connection> self) {
        auto executor = self->stream_.get_executor();
        net::co_spawn(
            executor, [self = std::move(self)]() { return self->serve(); }, net::detached);
    };
    if (c.stream_.pending()) {
        serve(std::move(self));
        return;
    }
    c.stream_.next_layer().async_wait(
        tcp::socket::wait_read, [self = std::move(self), serve](beast::error_code ec) mutable {
            if (ec)
                self->end();
            else
                serve(std::move(self));
        });
}

net::awaitable<void> GameServer::Connection::serve() {
    EndUnlessHandedOn ender{*this};
    beast::error_code ec;
    std::size_t n = co_await stream_.readSome(buffer_.prepare(kReadChunk), ec);
    if (ec) co_return;
    buffer_.commit(n);
    do {
        if (!co_await serveOne(served_)) co_return;
        reading_ = true;
        waitingSince(SteadyClock::now());
        if (net_.stopping) co_return;
    } while (buffer_.size() > 0);
    ender.handed_on = true;
    awaitRequest(shared_from_this());
}

void GameServer::Connection::end() {
    finished_ = true;
    // Cancelling fails only when the system's timer calls do; the watchdog then ends at its
    // deadline instead.
    try {
        watchdog_.cancel();
    } catch (const std::exception&) {
    }
    tcp::socket& tcp = stream_.next_layer();
    beast::error_code ignored;
    tcp.shutdown(tcp::socket::shutdown_both, ignored);
    tcp.close(ignored);
}

// A coroutine of its own, so that its frame (the parser, the request, the answer) is held only
// while a request is under way and not by every idle connection.
net::awaitable<bool> GameServer::Connection::serveOne(int64_t& served) {
    const ServerConfig& c = server_.options_.config;
    const auto header_time = std::chrono::seconds(c.header_timeout_seconds);
    const auto body_time = std::chrono::seconds(c.body_timeout_seconds);
    beast::error_code ec;
    Parser parser;
    parser.header_limit(static_cast<std::uint32_t>(c.max_header_bytes));
    parser.body_limit(static_cast<std::uint64_t>(c.body_limit_bytes));
    expiresAfter(header_time);
    co_await read(parser, false, ec);
    const SteadyClock::time_point started = SteadyClock::now();
    const Request& request = parser.get();
    const std::string path = pathOf(request.target());
    client_ = net_.clients.of(address_, joinedField(request, "X-Forwarded-For"));

    std::optional<Answer> answer;
    bool ends = true;  // the connection ends after this answer
    if (ec) {
        answer = unreadable(path, ec);
    } else if ((answer = refusedHeader(request, path, c))) {
    } else if (refused_) {
        answer = serverBusy(path);
    } else {
        if (request[http::field::expect] == "100-continue") {
            static constexpr std::string_view kGoOn = "HTTP/1.1 100 Continue\r\n\r\n";
            expiresAfter(body_time);
            co_await stream_.write(net::buffer(kGoOn), ec);
            if (ec) co_return false;
        }
        expiresAfter(body_time);
        co_await read(parser, true, ec);
        if (ec) {
            answer = unreadable(path, ec);
        } else {
            reading_ = false;
            waitingSince(SteadyClock::time_point::max());
            noDeadline();
            answer = co_await carryOut(request, path);
            ends = !request.keep_alive();
        }
    }
    if (!answer) co_return false;
    ++served;
    bool keep_alive = !ends && !net_.stopping && served < c.keep_alive_max_requests;
    std::size_t bytes_in = request.body().size();
    reading_ = false;
    co_await write(request, *answer, keep_alive, ec);
    log(request, path, *answer, bytes_in, started);
    if (ec) co_return false;
    if (!keep_alive) {
        if (ends) co_await linger();
        co_return false;
    }
    co_return true;
}

void GameServer::Connection::watch(std::shared_ptr<Connection> self) {
    if (self->finished_) return;
    if (SteadyClock::now() >= self->deadline_) {
        // What waits on the connection ends with an error, and the loop with it.
        beast::error_code ignored;
        self->stream_.next_layer().close(ignored);
        return;
    }
    self->watchdog_.expires_at(self->deadline_);
    Connection& c = *self;
    c.watchdog_.async_wait(
        [self = std::move(self)](beast::error_code) mutable { watch(std::move(self)); });
}

net::awaitable<void> GameServer::Connection::write(const Request& request, const Answer& answer,
                                                   bool keep_alive, beast::error_code& ec) {
    // Written out by hand, header and body in one buffer: one TLS record and one send for a
    // short answer, with none of a serializer's field lists.
    const bool old = request.version() == 10;
    std::string text;
    text.reserve(256 + answer.body.size());
    text += old ? "HTTP/1.0 " : "HTTP/1.1 ";
    text += std::to_string(answer.status);
    text += ' ';
    const beast::string_view reason =
        http::obsolete_reason(static_cast<http::status>(answer.status));
    text.append(reason.data(), reason.size());
    auto header = [&text](std::string_view name, std::string_view value) {
        text += "\r\n";
        text += name;
        text += ": ";
        text += value;
    };
    if (!answer.type.empty()) {
        header("Content-Type", answer.type);
        for (const auto& [name, value] : answer.headers) header(name, value);
    } else if (answer.page) {
        header("Content-Type", kHtml);
        for (const auto& [name, value] : kPageHeaders) header(name, value);
    } else {
        header("Content-Type", kJson);
        header("Cache-Control", "no-store");
    }
    header("Content-Length",
           std::to_string(answer.type.empty() ? answer.body.size() : answer.length));
    if (answer.retry_after > 0) header("Retry-After", std::to_string(answer.retry_after));
    // HTTP/1.1 keeps a connection unless told otherwise, HTTP/1.0 closes it unless told so.
    if (!old && !keep_alive) header("Connection", "close");
    if (old && keep_alive) header("Connection", "keep-alive");
    text += "\r\n\r\n";
    if (!answer.head) text += answer.body;
    expiresAfter(std::chrono::seconds(server_.options_.config.body_timeout_seconds));
    co_await stream_.write(net::buffer(text), ec);
}

net::awaitable<void> GameServer::Connection::read(Parser& parser, bool whole,
                                                  beast::error_code& ec) {
    parser.eager(whole);
    std::size_t scanned = 0;
    bool folded = false;  // refused once the header is parsed, so the answer knows its path
    while (whole ? !parser.is_done() : !parser.is_header_done()) {
        if (buffer_.size() > 0) {
            if (!parser.is_header_done() && !folded)
                folded =
                    foldedHeader(std::string_view(static_cast<const char*>(buffer_.data().data()),
                                                  buffer_.size()),
                                 scanned);
            const std::size_t used = parser.put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec && ec != http::error::need_more) co_return;
            if (folded && parser.is_header_done()) {
                ec = http::error::bad_value;
                co_return;
            }
            const bool progress = !ec && used > 0;
            ec = {};
            if (progress) continue;
        }
        const std::size_t n = co_await stream_.readSome(buffer_.prepare(kReadChunk), ec);
        buffer_.commit(n);
        if (ec == net::error::eof) {
            // The client closed: the end of a request without a length, or one cut short.
            if (!parser.got_some()) {
                ec = http::error::end_of_stream;
                co_return;
            }
            ec = {};
            parser.put_eof(ec);
            co_return;
        }
        if (ec) co_return;
    }
}

net::awaitable<void> GameServer::Connection::linger() {
    tcp::socket& tcp = stream_.next_layer();
    beast::error_code ec;
    tcp.shutdown(tcp::socket::shutdown_send, ec);
    expiresAfter(kLingerTime);
    std::vector<char> sink(16384);
    for (std::size_t dropped = 0; !ec && dropped < kLingerBytes;)
        dropped += co_await tcp.async_read_some(net::buffer(sink),
                                                net::redirect_error(net::use_awaitable, ec));
}

void GameServer::Connection::log(const Request& request, const std::string& path,
                                 const Answer& answer, std::size_t bytes_in,
                                 SteadyClock::time_point started) {
    if (AccessLog::isRefusal(answer.status, answer.code)) {
        // Counted by a reason of a few fixed texts, never by what the client sent.
        constexpr std::string_view kApi = "/gameapi";
        std::string reason = std::to_string(answer.status);
        if (answer.code && *answer.code != answer.status)
            reason += " code " + std::to_string(*answer.code);
        if (isPayPath(path))
            reason += " /pay/***";
        else if (path.rfind(kApi, 0) == 0 && GameApi::requests().count(path.substr(kApi.size())))
            reason += " " + path;
        else
            reason += " other path";
        server_.access_log_->refused(reason);
        return;
    }
    AccessEntry entry;
    entry.remote = client_;
    entry.method = std::string(request.method_string());
    entry.path = path;
    entry.status = answer.status;
    entry.bytes_in = bytes_in;
    entry.bytes_out = answer.body.size();
    entry.code = answer.code;
    entry.replayed = answer.replayed;
    entry.ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
    server_.access_log_->write(std::move(entry));
}

GameServer::GameServer(ServerOptions options) : options_(std::move(options)) {
    prepareDataDir(options_.data_dir);
    if (options_.cert_file.empty() != options_.key_file.empty())
        throw std::invalid_argument("a certificate needs its key and a key its certificate");
    if (options_.cert_file.empty()) {
        CertificateFiles files = SelfSignedCertificate::ensure(options_.data_dir);
        cert_file_ = files.cert;
        key_file_ = files.key;
    } else {
        cert_file_ = options_.cert_file;
        key_file_ = options_.key_file;
    }
    cert_file_ = std::filesystem::absolute(cert_file_);
    key_file_ = std::filesystem::absolute(key_file_);

    const ServerConfig& c = options_.config;
    database_ = Database::open(c.database.empty() ? (options_.data_dir / "gameserver.db").string()
                                                  : c.database);
    hasher_ = std::make_unique<PasswordHasher>(
        c.argon2_opslimit, static_cast<std::size_t>(c.argon2_memlimit), c.hashThreads(),
        static_cast<std::size_t>(c.hash_queue_limit));
    ThrottleLimits limits;
    limits.window = std::chrono::seconds(c.throttle_window_seconds);
    limits.pair_failures = c.throttle_account_failures;
    limits.account_failures = c.throttle_account_total_failures;
    limits.address_failures = c.throttle_address_failures;
    limits.waiting_checks = c.throttle_waiting_checks;
    throttle_ = std::make_unique<LoginThrottle>(
        limits, std::make_unique<DatabaseFailureStore>(*database_, limits.window), options_.clock);
    access_log_ = std::make_unique<AccessLog>(c.access_log);
    pay_page_ = std::make_unique<PayPage>(*database_, options_.clock);
    if (!options_.config.play_dir.empty())
        play_files_ = std::make_unique<StaticFiles>(options_.config.play_dir, "/play");
}

GameServer::~GameServer() {
    // Only a failing thread or lock primitive throws here; a destructor must not pass it on.
    try {
        stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gameserver: stop failed: %s\n", e.what());
    }
}

std::string GameServer::publicBase() const {
    if (!options_.config.public_url.empty()) return options_.config.public_url;
    return "https://" + urlHost(options_.address) + ":" + std::to_string(port_);
}

std::string GameServer::readyLine() const {
    nlohmann::ordered_json line = {
        {"event", "listening"}, {"address", options_.address}, {"port", port_},
        {"base", apiBase()},    {"cert", cert_file_.string()},
    };
    if (play_files_) line["play"] = publicBase() + "/play/";
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::size_t GameServer::openConnections() const {
    if (!net_) return 0;
    std::lock_guard lock(net_->mutex);
    return net_->open;
}

// Not a coroutine itself: GCC destroys a lambda made inside a co_await expression twice.
net::awaitable<Answer> GameServer::Connection::carryOut(const Request& request,
                                                        const std::string& path) {
    constexpr std::string_view kApi = "/gameapi/";
    constexpr std::string_view kPay = "/pay/";
    GameServer& s = server_;
    const bool post = request.method() == http::verb::post;
    if (post && path.rfind(kApi, 0) == 0) {
        std::string name = path.substr(kApi.size() - 1);
        if (!GameApi::requests().count(name)) return ready(refusal(path, 404, "Unknown request"));
        WorkerPool* pool = s.database_work_.get();
        switch (GameApi::workOf(name)) {
            case GameApi::Work::kPasswordCheck:
                pool = s.check_work_.get();
                break;
            case GameApi::Work::kRegistration:
                pool = s.register_work_.get();
                break;
            case GameApi::Work::kDatabase:
                break;
        }
        auto work = [&s, name,
                     headers = ApiHeaders{joinedField(request, "Idempotency-Key"),
                                          joinedField(request, "X-Device-Id"),
                                          joinedField(request, "X-Device-Token")},
                     body = request.body(), address = client_] {
            return fromReply(s.api_->serve(name, headers, body, address));
        };
        if (pool == s.database_work_.get()) return onPool(*pool, path, std::move(work), true);
        // A hash is the dearest work there is: each address holds a small share of the queue
        // and the threads, and its further requests wait behind its own.
        return onPool(*pool, path, std::move(work), false, s.hash_shares_.get(), client_);
    }
    if ((post || request.method() == http::verb::get) && path.rfind(kPay, 0) == 0) {
        std::string token = path.substr(kPay.size());
        if (!token.empty() && token.find('/') == std::string::npos) {
            auto work = [&s, token, post] {
                return fromPage(post ? s.pay_page_->pay(token) : s.pay_page_->show(token));
            };
            return onPool(*s.database_work_, path, std::move(work), true);
        }
    }
    const bool head = request.method() == http::verb::head;
    if (s.play_files_ && (head || request.method() == http::verb::get) &&
        s.play_files_->owns(path)) {
        const std::string encodings = joinedField(request, "Accept-Encoding").value_or("");
        const std::string tags = joinedField(request, "If-None-Match").value_or("");
        return ready(fromFile(s.play_files_->serve(path, head, encodings, tags), head));
    }
    return ready(refusal(path, 404, "Unknown request"));
}

net::awaitable<void> GameServer::Net::trimLoop() {
    net::steady_timer timer(co_await net::this_coro::executor);
    beast::error_code ec;
    while (!stopping) {
        timer.expires_after(kTrimCheck);
        co_await timer.async_wait(net::redirect_error(net::use_awaitable, ec));
        {
            std::lock_guard lock(mutex);
            if (closed_since_trim < kTrimAfterClosed) continue;
            closed_since_trim = 0;
        }
        giveBackFreedMemory();
    }
}

net::awaitable<void> GameServer::Net::acceptLoop(GameServer& server) {
    const ServerConfig& c = server.options_.config;
    Net& n = *this;
    beast::error_code ec;
    while (true) {
        tcp::socket socket(n.nextContext());
        co_await n.acceptor->async_accept(socket, net::redirect_error(net::use_awaitable, ec));
        if (!n.acceptor->is_open() || n.stopping) co_return;
        if (ec) {
            // Out of descriptors: the connection waits in the backlog until some close.
            net::steady_timer pause(co_await net::this_coro::executor,
                                    std::chrono::milliseconds(50));
            co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
            continue;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::string address = socket.remote_endpoint(ignored).address().to_string();
        const std::string counted_as = throttledAs(address);
        bool refused = false;
        std::shared_ptr<Connection> slowest;  // let go only after the mutex
        {
            std::lock_guard lock(n.mutex);
            std::size_t& mine = n.per_address[counted_as];
            // A trusted proxy carries many players, each named in its requests' headers.
            if (mine >= static_cast<std::size_t>(c.connections_per_address) &&
                !n.clients.proxied(address)) {
                if (mine == 0) n.per_address.erase(counted_as);
                socket.close(ignored);  // one address holding this many is not one player
                server.access_log_->refused("connection closed: too many from one address");
                continue;
            }
            // Every connection taken: the one that has waited longest for a whole request makes
            // room, so slow and idle clients cannot keep a newcomer out. It closes on its own
            // thread, so for a moment the count runs over by the connections still closing.
            const bool made_room = n.open >= static_cast<std::size_t>(c.max_connections) &&
                                   (slowest = n.slowest(SteadyClock::now() - kShedAfter)) &&
                                   slowest->shed();
            if (made_room) server.access_log_->refused("connection closed: slowest, to make room");
            if (n.open >= static_cast<std::size_t>(c.max_connections) && !made_room) {
                if (mine == 0) n.per_address.erase(counted_as);
                if (n.refusing >= kMaxRefusing) {
                    socket.close(ignored);
                    server.access_log_->refused("connection closed: server full");
                    continue;
                }
                refused = true;
                ++n.refusing;
            } else {
                ++mine;
                ++n.open;
            }
        }
        // The connection is made on its own thread, so its memory comes from that thread's
        // arena and not from this one's, where the allocator keeps the sockets' small,
        // never-freed reactor records: mixed in, those would pin the freed pages of every
        // connection that ever closed.
        auto executor = socket.get_executor();
        net::post(executor, [&server, &n, socket = std::move(socket), address = std::move(address),
                             refused]() mutable {
            auto connection =
                std::make_shared<Connection>(server, n, std::move(socket), address, refused);
            {
                std::lock_guard lock(n.mutex);
                n.connections[connection.get()] = connection;
            }
            Connection::start(std::move(connection));
        });
    }
}

void GameServer::start() {
    if (net_) throw std::logic_error("game server started twice");
    // A client that hangs up mid-answer must not end the process, nor a file that reaches the
    // file-size limit: that write fails with EFBIG and its request gets a 500.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    tuneAllocator();
    const ServerConfig& c = options_.config;
    auto n = std::make_unique<Net>(c.ioThreads(), c.trusted_proxies);
    try {
        n->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                           ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                           ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        n->tls.use_certificate_chain_file(cert_file_.string());
        n->tls.use_private_key_file(key_file_.string(), ssl::context::pem);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot use certificate " + cert_file_.string() + " with key " +
                                 key_file_.string());
    }
    SSL_CTX* ctx = n->tls.native_handle();
    if (SSL_CTX_check_private_key(ctx) != 1)
        throw std::runtime_error("cannot use certificate " + cert_file_.string() + " with key " +
                                 key_file_.string());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // TLS 1.2 offers forward-secret AEAD suites only, for ECDSA and RSA keys alike; the CBC
    // suites (padding oracles, SHA-1 MACs) are gone. TLS 1.3 has only AEAD suites anyway.
    if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1)
        throw std::runtime_error("the TLS library offers none of the AEAD cipher suites");
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Renegotiation is a cheap way to make a server compute handshakes; idle connections give
    // their read and write buffers back.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);

    try {
        tcp::endpoint endpoint(net::ip::make_address(options_.address),
                               static_cast<unsigned short>(options_.port));
        n->acceptor->open(endpoint.protocol());
        // Address reuse alone, which restarts need; never SO_REUSEPORT, which would let a second
        // server bind the port and silently take half of the connections.
        n->acceptor->set_option(tcp::acceptor::reuse_address(true));
        n->acceptor->bind(endpoint);
        n->acceptor->listen(net::socket_base::max_listen_connections);
        port_ = n->acceptor->local_endpoint().port();
    } catch (const std::exception&) {
        throw std::runtime_error("cannot listen on " + options_.address + " port " +
                                 std::to_string(options_.port));
    }

    const unsigned hashes = c.hashThreads();
    const auto queue = static_cast<std::size_t>(c.work_queue_limit);
    database_work_ = std::make_unique<WorkerPool>(c.databaseThreads(), queue);
    // More threads than hash slots: checks waiting for a slot or their turn hold a thread.
    // Password work waits for a thread in a queue of hash_queue_limit, past which it is refused
    // at once: every waiting request costs the ones behind it a hash's time.
    const auto hash_queue = static_cast<std::size_t>(c.hash_queue_limit);
    check_work_ = std::make_unique<WorkerPool>(std::clamp(2 * hashes, 4u, 256u), hash_queue);
    // Registrations have threads of their own and never hold more than half of the hash slots
    // (PasswordHasher::hashForNewAccount).
    register_work_ = std::make_unique<WorkerPool>(std::clamp(hashes, 2u, 64u), hash_queue);
    hash_shares_ = std::make_unique<AddressShares>(c.hashSharePerAddress(), hash_queue);
    api_ = std::make_unique<GameApi>(options_.config, *database_, *hasher_, *throttle_,
                                     publicBase(), options_.clock);
    net_ = std::move(n);
    net::co_spawn(net_->acceptor->get_executor(), net_->acceptLoop(*this), net::detached);
    net::co_spawn(*net_->contexts.back(), net_->trimLoop(), net::detached);
    for (auto& context : net_->contexts)
        net_->threads.emplace_back(
            [io = context.get(), owed = &net_->owed[&context - net_->contexts.data()]] {
                runIoThread(*io, *owed);
            });
}

void GameServer::stop() {
    if (!net_) return;
    Net& n = *net_;
    const SteadyClock::time_point deadline = SteadyClock::now() + kStopGrace;
    n.stopping = true;
    net::post(n.acceptor->get_executor(), [&n] {
        beast::error_code ignored;
        n.acceptor->close(ignored);
    });
    api_->stopWaiting();
    auto everyConnection = [&n](bool force) {
        std::vector<std::shared_ptr<Connection>> live;
        {
            std::lock_guard lock(n.mutex);
            for (auto& [raw, weak] : n.connections)
                if (auto c = weak.lock()) live.push_back(std::move(c));
        }
        for (auto& c : live) c->interrupt(force);
    };
    everyConnection(false);
    {
        std::unique_lock lock(n.mutex);
        n.drained.wait_until(lock, deadline, [&n] { return n.connections.empty(); });
    }
    everyConnection(true);
    for (auto& context : n.contexts) context->stop();
    for (std::thread& t : n.threads) t.join();
    hash_shares_->stop();
    database_work_->stop();
    check_work_->stop();
    register_work_->stop();
    net_.reset();
}

}  // namespace gameserver
