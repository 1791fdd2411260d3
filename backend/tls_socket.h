#pragma once
// A TLS connection on its own socket: OpenSSL reads and writes the descriptor itself, so an idle
// connection holds only OpenSSL's state for it. Asio's ssl::stream keeps two record-sized
// buffers of its own and a pair of memory BIOs with two more, some 68 KB a connection for as
// long as it lives, idle or not.
#include <openssl/ssl.h>

#include <cstddef>
// clang-format off
#include <utility>  // before Asio, whose awaitable uses std::exchange without including it
#include <boost/asio.hpp>
// clang-format on

namespace gameserver {

class TlsSocket {
  public:
    using Socket = boost::asio::ip::tcp::socket;

    // Throws std::runtime_error when OpenSSL cannot make the connection's state.
    TlsSocket(Socket socket, SSL_CTX* context);
    ~TlsSocket();
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    // Closing or cancelling it ends whatever the connection waits for with an error.
    Socket& next_layer() { return socket_; }
    Socket::executor_type get_executor() { return socket_.get_executor(); }

    // The server's side of the handshake.
    boost::asio::awaitable<void> handshake(boost::system::error_code& ec);
    // Some of what the client sent, at most `into`'s size; net::error::eof once the client has
    // closed its side properly, ssl::error::stream_truncated when it just went away.
    boost::asio::awaitable<std::size_t> readSome(boost::asio::mutable_buffer into,
                                                 boost::system::error_code& ec);
    // All of `data`.
    boost::asio::awaitable<void> write(boost::asio::const_buffer data,
                                       boost::system::error_code& ec);
    // Whether OpenSSL holds bytes of the client's that it has not handed out yet: then the
    // socket may have nothing more to read while a request is there all the same.
    bool pending() const { return SSL_has_pending(ssl_) == 1; }

  private:
    enum class Step { kHandshake, kRead, kWrite };
    // Repeats the step, waiting for the socket whenever OpenSSL must, until it is done or fails;
    // the bytes it moved.
    boost::asio::awaitable<std::size_t> drive(Step step, void* data, std::size_t size,
                                              boost::system::error_code& ec);
    // The error of a step that failed with OpenSSL's `error`, errno `system_error` after it.
    static boost::system::error_code failure(int error, int system_error);

    Socket socket_;
    SSL* ssl_;
};

}  // namespace gameserver
