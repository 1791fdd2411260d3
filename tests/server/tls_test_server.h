#pragma once
// Real HTTPS servers on 127.0.0.1 for the client's tests and benchmarks: each has a fresh
// self-signed certificate (written as PEM for the client's `ca_file`), records every request it
// gets and answers through a responder the test sets.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/network_pump.h"

namespace tls_test {

// A self-signed certificate for 127.0.0.1 and localhost.
class Certificate {
  public:
    explicit Certificate(const std::filesystem::path& pemFile) : pemFile_(pemFile) {
        key_ = EVP_EC_gen("P-256");
        cert_ = X509_new();
        if (!key_ || !cert_) throw std::runtime_error("cannot create a test certificate");
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), serial());
        X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 7 * 24 * 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert_, name);
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        addExtension(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(NID_subject_key_identifier, "hash");
        if (!X509_sign(cert_, key_, EVP_sha256()))
            throw std::runtime_error("cannot sign a test certificate");
        FILE* out = std::fopen(pemFile_.c_str(), "w");
        if (!out || !PEM_write_X509(out, cert_))
            throw std::runtime_error("cannot write " + pemFile_.string());
        std::fclose(out);
    }
    ~Certificate() {
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    X509* cert() const { return cert_; }
    EVP_PKEY* key() const { return key_; }
    const std::filesystem::path& pemFile() const { return pemFile_; }

  private:
    static long serial() {
        static long next = static_cast<long>(std::chrono::system_clock::now().time_since_epoch() /
                                             std::chrono::seconds(1));
        return next++;
    }
    void addExtension(int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) throw std::runtime_error("cannot add a certificate extension");
        X509_add_ext(cert_, ext, -1);
        X509_EXTENSION_free(ext);
    }

    std::filesystem::path pemFile_;
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

// A folder of its own under the system's temporary folder, removed with its contents.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "squadstrike-XXXXXX");
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temp folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    int clientPort = 0;   // the client's end of the connection it came on
    bool reused = false;  // that connection had carried a request before
};

class Server {
  public:
    using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;

    Server()
        : certificate_(folder_.path() / "server.pem"),
          server_(certificate_.cert(), certificate_.key()),
          released_(release_.get_future().share()) {
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Responder responder;
            {
                std::lock_guard lock(mutex_);
                const bool reused = !clientPorts_.insert(request.remote_port).second;
                seen_.push_back({request.method, request.path, request.body, request.headers,
                                 request.remote_port, reused});
                responder = responder_;
            }
            responder(request, response);
        });
        // Enough workers for every exchange a test holds open at once, on any machine.
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // The server waits out idle keep-alive connections when it stops; keep that short.
        server_.set_keep_alive_timeout(1);
        // An answer's head and body go out as separate writes; without this the body of a
        // larger answer waits for the client's delayed acknowledgement.
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a test server");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop that comes before the accept loop runs would be lost.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        release();
        server_.stop();
        thread_.join();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The server's certificate as PEM, for the client's `ca_file`.
    std::string caFile() const { return certificate_.pemFile().string(); }

    // Back to answering {"code":200,"msg":"ok"} with nothing seen.
    void reset() {
        std::lock_guard lock(mutex_);
        seen_.clear();
        responder_ = okResponder();
    }
    void respond(Responder responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    // Answers every request with `status` and `body` as JSON.
    void respondWith(int status, std::string body) {
        respond([status, body = std::move(body)](const httplib::Request&, httplib::Response& r) {
            r.status = status;
            r.set_content(body, "application/json");
        });
    }
    // Handlers that hold their answer wait for this; it also comes when the server goes.
    void waitForRelease() const { released_.wait(); }
    void release() {
        std::call_once(releaseOnce_, [this] { release_.set_value(); });
    }

    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    size_t requestCount() const {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }

  private:
    TempFolder folder_;
    Certificate certificate_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::set<int> clientPorts_;  // of every connection so far, kept across resets
    static Responder okResponder() {
        return [](const httplib::Request&, httplib::Response& r) {
            r.set_content(R"({"code":200,"msg":"ok"})", "application/json");
        };
    }

    Responder responder_ = okResponder();
    std::promise<void> release_;
    std::shared_future<void> released_;
    std::once_flag releaseOnce_;
};

// Drives the frame's network pump until `done` holds or `limit` has passed; true when done.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::NetworkPump::run();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tls_test
