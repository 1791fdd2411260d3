// Kept-alive connections: one that the server dropped while it sat idle is replaced by a fresh
// connection without a failure, but a request that fails on a fresh connection is never sent
// again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "client_fixture.h"

namespace {

// How the server meets the request it drops.
enum class Drop {
    ResetUnread,  // resets the connection as the request arrives, without reading it
    CloseUnread,  // closes the connection cleanly as the request arrives, as an idle timeout does
    ResetAfterRead,  // reads the request, then resets the connection
    CloseAfterRead,  // reads the request, then closes the connection cleanly
};

// A TLS server on 127.0.0.1 that serves one connection at a time, answers requests with
// {"code":200,"msg":"ok"} and drops the `dropAt`-th request of each connection (from 1).
class DroppingServer {
  public:
    DroppingServer(int dropAt, Drop how)
        : certificate_(folder_.path() / "server.pem"), dropAt_(dropAt), how_(how) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, certificate_.cert());
        SSL_CTX_use_PrivateKey(ctx_, certificate_.key());
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~DroppingServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
        SSL_CTX_free(ctx_);
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/x"; }
    std::string caFile() const { return certificate_.pemFile().string(); }
    int connections() const { return connections_; }
    int requestsRead() const { return requestsRead_; }

  private:
    static bool readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    void serve() {
        while (!stop_) {
            if (!readable(listener_, 20)) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            const bool reset = SSL_accept(ssl) == 1 ? converse(ssl, fd) : false;
            if (reset) {
                const linger now{1, 0};  // close with a reset, not a goodbye
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            } else {
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(fd);
        }
    }

    // Serves one connection; true when it is to end with a reset.
    bool converse(SSL* ssl, int fd) {
        for (int request = 1;; ++request) {
            while (!stop_ && !readable(fd, 20) && SSL_pending(ssl) == 0) {
            }
            if (stop_) return false;
            if (request == dropAt_ && how_ == Drop::ResetUnread) return true;
            if (request == dropAt_ && how_ == Drop::CloseUnread) return false;
            if (!readRequest(ssl)) return false;
            ++requestsRead_;
            if (request == dropAt_) return how_ == Drop::ResetAfterRead;
            const std::string body = R"({"code":200,"msg":"ok"})";
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        }
    }

    static bool readRequest(SSL* ssl) {
        std::string text;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t length = 0;
        while (headEnd == std::string::npos || text.size() < headEnd + 4 + length) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) return false;
            text.append(buffer, static_cast<size_t>(n));
            if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != text.npos) {
                const size_t at = text.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd)
                    length = std::stoul(text.substr(at + 16));
            }
        }
        return true;
    }

    tls_test::TempFolder folder_;
    tls_test::Certificate certificate_;
    const int dropAt_;
    const Drop how_;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requestsRead_{0};
    std::thread thread_;
};

class KeptAlive : public ClientTest {
  protected:
    Outcome post(const DroppingServer& server) {
        Outcome outcome;
        HttpClient::Ins().Post(server.url(), nullptr, outcome.callback());
        finish(outcome);
        return outcome;
    }
};

}  // namespace

TEST_F(KeptAlive, AnIdleConnectionTheServerDroppedIsReplacedWithoutAFailure) {
    for (Drop how : {Drop::ResetUnread, Drop::CloseUnread}) {
        SCOPED_TRACE(static_cast<int>(how));
        DroppingServer server(2, how);
        settings().ca_file = server.caFile();
        EXPECT_TRUE(post(server).ok);
        const Outcome second = post(server);
        EXPECT_TRUE(second.ok) << second.error;
        EXPECT_EQ(second.text, R"({"code":200,"msg":"ok"})");
        EXPECT_EQ(server.connections(), 2);
        EXPECT_EQ(server.requestsRead(), 2);
    }
}

TEST_F(KeptAlive, ARequestOnAFreshConnectionIsNeverSentAgain) {
    for (Drop how : {Drop::ResetUnread, Drop::ResetAfterRead, Drop::CloseAfterRead}) {
        SCOPED_TRACE(static_cast<int>(how));
        DroppingServer server(1, how);
        settings().ca_file = server.caFile();
        const Outcome outcome = post(server);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, ServerReply::kNoStatus);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_LE(server.requestsRead(), 1);
    }
}
