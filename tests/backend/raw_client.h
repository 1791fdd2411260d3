#pragma once
// A client that sends whatever bytes a test gives it over TLS (or plain TCP) to 127.0.0.1, for
// requests no well-behaved HTTP client would send: slow, malformed, oversized.
#include <openssl/ssl.h>

#include <chrono>
#include <string>

namespace backend_test {

class RawClient {
  public:
    // Connects to 127.0.0.1:port, from the loopback address `from` (such as "127.0.0.7") when
    // given; throws when the TCP connection cannot be made.
    explicit RawClient(int port, const std::string& from = "");
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // TLS handshake (no certificate check: the tests know whom they talk to). False when the
    // server refuses or closes.
    bool handshake();
    // The same offering TLS 1.2 alone with only the suites of an OpenSSL cipher list; gives
    // the suite agreed on, empty when the handshake fails.
    std::string handshakeTls12(const std::string& ciphers);
    // False when the bytes could not be sent (the server closed).
    bool send(const std::string& bytes);
    // Reads until `until` appears, the server closes or `wait` passes; gives what arrived.
    std::string read(std::chrono::milliseconds wait, const std::string& until = "");
    // True when the server closed the connection within `wait` (what arrived is dropped).
    bool closedWithin(std::chrono::milliseconds wait);
    // One whole reply (header and Content-Length body) or what arrived within `wait`.
    std::string reply(std::chrono::milliseconds wait = std::chrono::seconds(10));
    bool closed() const { return closed_; }

  private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool closed_ = false;
};

// HTTP status of a reply's text; 0 when there is none.
int statusOf(const std::string& reply);
// The body of a reply's text.
std::string bodyOf(const std::string& reply);

}  // namespace backend_test
