#include "backend/game_server.h"

#include <httplib.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backend/access_log.h"
#include "backend/database.h"
#include "backend/game_api.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/pay_page.h"
#include "backend/self_signed_certificate.h"

namespace gameserver {
namespace {

constexpr char kJson[] = "application/json";
constexpr char kHtml[] = "text/html; charset=utf-8";
// The pay page carries its token in the address: it must not leak through a Referer, a cache or
// a frame of some other site.
const httplib::Headers kPageHeaders = {
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'"},
};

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

void sendReply(httplib::Response& response, const HttpReply& reply) {
    response.status = reply.status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(reply.body, kJson);
    AccessLog::envelopeCode(reply.code);
    if (reply.replayed) AccessLog::replayed();
}

void sendEnvelope(httplib::Response& response, int status, const ApiReply& reply) {
    sendReply(response, GameApi::httpReply(status, reply));
}

// Every Idempotency-Key header of the request as one value, the way HTTP combines repeated
// fields; none without the header.
std::optional<std::string> idempotencyKey(const httplib::Request& request) {
    constexpr char kHeader[] = "Idempotency-Key";
    std::size_t count = request.get_header_value_count(kHeader);
    if (count == 0) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) value += ", ";
        value += request.get_header_value(kHeader, i);
    }
    return value;
}

void sendPage(httplib::Response& response, const PageReply& page) {
    response.status = page.status;
    for (const auto& [name, value] : kPageHeaders) response.set_header(name, value);
    response.set_content(page.html, kHtml);
}

}  // namespace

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
    database_ = std::make_unique<Database>(options_.data_dir / "gameserver.db");
    hasher_ = std::make_unique<PasswordHasher>(
        c.argon2_opslimit, static_cast<std::size_t>(c.argon2_memlimit), c.hashThreads());
    throttle_ =
        std::make_unique<LoginThrottle>(std::chrono::seconds(c.throttle_window_seconds),
                                        c.throttle_account_failures, c.throttle_address_failures);
    access_log_ = std::make_unique<AccessLog>(c.access_log);
    pay_page_ = std::make_unique<PayPage>(*database_, options_.clock);
}

GameServer::~GameServer() { stop(); }

std::string GameServer::publicBase() const {
    if (!options_.config.public_url.empty()) return options_.config.public_url;
    return "https://" + urlHost(options_.address) + ":" + std::to_string(port_);
}

std::string GameServer::readyLine() const {
    nlohmann::ordered_json line = {
        {"event", "listening"}, {"address", options_.address}, {"port", port_},
        {"base", apiBase()},    {"cert", cert_file_.string()},
    };
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void GameServer::configure() {
    const ServerConfig& c = options_.config;
    // As shipped, cpp-httplib leaves Nagle on (each exchange then waits ~40 ms for a delayed
    // ACK), ends a connection after 5 requests and sizes its pool for short connections.
    http_->set_tcp_nodelay(true);
    // Its default socket options set SO_REUSEPORT, which lets a second server bind the same
    // port and silently take half of the connections; address reuse alone is what restarts need.
    http_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_keep_alive_max_count(static_cast<std::size_t>(c.keep_alive_max_requests));
    http_->set_keep_alive_timeout(static_cast<time_t>(c.keep_alive_seconds));
    const auto workers = static_cast<std::size_t>(c.worker_threads);
    http_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http_->set_payload_max_length(static_cast<std::size_t>(c.body_limit_bytes));

    http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        AccessLog::requestStarted();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        access_log_->write(request, response);
    });
    http_->set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
        handleError(request, response);
    });
    http_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "gameserver: %s %s failed: %s\n", request.method.c_str(),
                         AccessLog::loggedPath(request.path).c_str(), what.c_str());
            sendEnvelope(response, 500, GameApi::serverError());
        });
    routeGameApi();
    routePayPage();
}

void GameServer::routeGameApi() {
    for (const auto& entry : GameApi::requests()) {
        const std::string path = entry.first;
        http_->Post(
            "/gameapi" + path, [this, path](const httplib::Request& req, httplib::Response& res) {
                sendReply(res, api_->serve(path, idempotencyKey(req), req.body, req.remote_addr));
            });
    }
}

void GameServer::routePayPage() {
    const char* pattern = R"(/pay/([^/]+))";
    http_->Get(pattern, [this](const httplib::Request& req, httplib::Response& res) {
        sendPage(res, pay_page_->show(req.matches[1]));
    });
    http_->Post(pattern, [this](const httplib::Request& req, httplib::Response& res) {
        sendPage(res, pay_page_->pay(req.matches[1]));
    });
}

void GameServer::handleError(const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return;  // a handler's own answer
    if (request.path.rfind("/pay/", 0) == 0) {
        PageReply page = PayPage::notFound();
        page.status = response.status;
        return sendPage(response, page);
    }
    ApiReply reply = response.status == 413 ? GameApi::bodyTooLarge()
                                            : ApiReply{response.status, "Unknown request", nullptr};
    sendEnvelope(response, response.status, reply);
}

void GameServer::start() {
    if (http_) throw std::logic_error("game server started twice");
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    http_ = std::make_unique<httplib::SSLServer>(cert_file_.c_str(), key_file_.c_str());
    if (!http_->is_valid())
        throw std::runtime_error("cannot use certificate " + cert_file_.string() + " with key " +
                                 key_file_.string());
    configure();
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.address);
    } else if (http_->bind_to_port(options_.address, options_.port)) {
        port_ = options_.port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0)
        throw std::runtime_error("cannot listen on " + options_.address + " port " +
                                 std::to_string(options_.port));
    api_ = std::make_unique<GameApi>(options_.config, *database_, *hasher_, *throttle_,
                                     publicBase(), options_.clock);
    listener_ = std::thread([this] { http_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs.
    while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void GameServer::stop() {
    if (!listener_.joinable()) return;
    http_->stop();
    listener_.join();
}

}  // namespace gameserver
