#include "backend/raw_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace backend_test {

RawClient::RawClient(int port, const std::string& from) {
    // A write after the server closed must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && !from.empty()) {
        sockaddr_in source{};
        // The source port stays 0, so the system picks a free one and only the address is fixed.
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
            throw std::runtime_error("cannot connect from " + from);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Also catches a failed `socket` call, which the code above passes over.
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    int on = 1;
    // Small pieces leave at once instead of being held back to be joined with later ones.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawClient::~RawClient() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
}

std::string RawClient::handshakeTls12(const std::string& ciphers) {
    // Made before `handshake` runs, which keeps an existing context and so takes over these
    // limits. The cipher list does not govern TLS 1.3 suites, hence the version is pinned from
    // both sides.
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
    if (SSL_CTX_set_cipher_list(ctx_, ciphers.c_str()) != 1)
        throw std::invalid_argument("the TLS library knows none of " + ciphers);
    if (!handshake()) return "";
    return SSL_get_cipher_name(ssl_);
}

bool RawClient::handshake() {
    if (!ctx_) ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    // A bounded wait: a server that never answers must not hang the test.
    timeval limit{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    bool ok = SSL_connect(ssl_) == 1;
    timeval none{0, 0};
    // A zero timeout means no limit; later reads bound their wait with `poll` instead.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    if (!ok) closed_ = true;
    return ok;
}

bool RawClient::send(const std::string& bytes) {
    if (closed_) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A plain socket may take only part of the bytes, so the loop goes on from `sent`.
        int n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                     : static_cast<int>(
                           ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawClient::read(std::chrono::milliseconds wait, const std::string& until) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!closed_ && (until.empty() || text.find(until) == std::string::npos)) {
        // Bytes OpenSSL has already decrypted no longer show on the socket; polling for them could
        // wait out the whole time with data at hand.
        if (!ssl_ || SSL_pending(ssl_) == 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        }
        char buf[16384];
        // Without blocking: what arrived may be TLS records that hold no data (the session
        // tickets after a handshake), and a blocking read would then wait for the server.
        const int flags = fcntl(fd_, F_GETFL);
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        int n = ssl_ ? SSL_read(ssl_, buf, sizeof buf)
                     : static_cast<int>(::recv(fd_, buf, sizeof buf, 0));
        // Worked out before the flags are restored, since that call may overwrite `errno`.
        const bool again = ssl_ ? n <= 0 && SSL_get_error(ssl_, n) == SSL_ERROR_WANT_READ
                                : n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // `send` counts on a blocking socket: it takes any result of 0 or less as failure.
        fcntl(fd_, F_SETFL, flags);
        if (again) continue;
        // An orderly close and a connection error both count as closed; text read earlier is still
        // returned.
        if (n <= 0) {
            closed_ = true;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

bool RawClient::closedWithin(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!closed_ && std::chrono::steady_clock::now() < deadline)
        read(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
    return closed_;
}

std::string RawClient::reply(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
    };
    std::string text = read(wait, "\r\n\r\n");
    std::size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return text;
    std::size_t length = 0;
    std::size_t at = text.find("Content-Length: ");
    // Skips the 16 characters of the header name, colon and space. The match is case-sensitive and
    // must lie before the blank line, so body text cannot pass for a header. With `end` 80 and
    // length 20, the reply is whole at 104 characters.
    if (at != std::string::npos && at < end) length = std::stoul(text.substr(at + 16));
    while (text.size() < end + 4 + length && !closed_ && left().count() > 0) text += read(left());
    return text;
}

int statusOf(const std::string& reply) {
    // In "HTTP/1.1 200 OK" the status fills positions 9 to 11, so 12 characters are the least that
    // hold it.
    if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
    return std::stoi(reply.substr(9, 3));
}

std::string bodyOf(const std::string& reply) {
    std::size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
}

}  // namespace backend_test
