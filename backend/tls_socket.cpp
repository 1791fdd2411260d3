/*
 * Runs OpenSSL directly on a non-blocking Asio socket and turns its "not yet" results into
 * coroutine waits. Handshake, read and write all go through one loop, drive, which tries the
 * OpenSSL call first and waits for the descriptor only when told to. What cannot be retried goes
 * to failure, which maps it to a Boost error code.
 */
#include "backend/tls_socket.h"

#include <openssl/err.h>

#include <boost/asio/ssl/error.hpp>
#include <cerrno>
#include <stdexcept>

namespace gameserver {

namespace net = boost::asio;
using boost::system::error_code;

TlsSocket::TlsSocket(Socket socket, SSL_CTX* context)
    : socket_(std::move(socket)), ssl_(SSL_new(context)) {
    if (!ssl_) throw std::runtime_error("cannot make a TLS connection's state");
    socket_.non_blocking(true);
    // The socket BIO leaves the descriptor open: Asio owns and closes it.
    if (SSL_set_fd(ssl_, socket_.native_handle()) != 1) {
        // A constructor that throws gets no destructor call, so the state is freed here.
        SSL_free(ssl_);
        throw std::runtime_error("cannot make a TLS connection's state");
    }
    // A write that waits for the socket is repeated with the rest of the same data.
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // SSL_do_handshake needs the role set beforehand.
    SSL_set_accept_state(ssl_);
}

TlsSocket::~TlsSocket() { SSL_free(ssl_); }

net::awaitable<void> TlsSocket::handshake(error_code& ec) {
    co_await drive(Step::kHandshake, nullptr, 0, ec);
}

net::awaitable<std::size_t> TlsSocket::readSome(net::mutable_buffer into, error_code& ec) {
    co_return co_await drive(Step::kRead, into.data(), into.size(), ec);
}

net::awaitable<void> TlsSocket::write(net::const_buffer data, error_code& ec) {
    auto* at = static_cast<char*>(const_cast<void*>(data.data()));
    // Partial writes return after a record of at most 16384 bytes, so 40000 bytes take at least
    // three rounds. Empty data skips the loop, leaving only ec to clear.
    for (std::size_t left = data.size(); left > 0;) {
        const std::size_t n = co_await drive(Step::kWrite, at, left, ec);
        if (ec) co_return;
        at += n;
        left -= n;
    }
    ec = {};
}

net::awaitable<std::size_t> TlsSocket::drive(Step step, void* data, std::size_t size,
                                             error_code& ec) {
    while (true) {
        // Once the socket is closed its descriptor's number may already belong to another
        // connection: OpenSSL must not touch it again.
        if (!socket_.is_open()) {
            ec = net::error::operation_aborted;
            co_return 0;
        }
        // SSL_get_error consults this thread's error queue, where an entry left by another
        // connection would make a mere wait look like a failure.
        ERR_clear_error();
        errno = 0;
        std::size_t moved = 0;
        int result = 0;
        switch (step) {
            case Step::kHandshake:
                result = SSL_do_handshake(ssl_);
                break;
            case Step::kRead:
                result = SSL_read_ex(ssl_, data, size, &moved);
                break;
            case Step::kWrite:
                result = SSL_write_ex(ssl_, data, size, &moved);
                break;
        }
        // Saved at once, since later calls may overwrite errno.
        const int system_error = errno;
        if (result == 1) {
            ec = {};
            co_return moved;
        }
        const int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            ec = failure(error, system_error);
            co_return 0;
        }
        // The direction comes from the error, not the step: a TLS read can need to write first,
        // and the reverse.
        co_await socket_.async_wait(
            error == SSL_ERROR_WANT_READ ? Socket::wait_read : Socket::wait_write,
            net::redirect_error(net::use_awaitable, ec));
        if (ec) co_return 0;
    }
}

error_code TlsSocket::failure(int error, int system_error) {
    if (error == SSL_ERROR_ZERO_RETURN) return net::error::eof;
    const unsigned long reason = ERR_peek_error();
    if (error == SSL_ERROR_SYSCALL && reason == 0)
        return system_error != 0 ? error_code(system_error, boost::system::system_category())
                                 : error_code(net::ssl::error::stream_truncated);
    // OpenSSL 3 reports a missing close_notify this way, earlier ones as a system call error with
    // errno 0; both become stream_truncated.
    if (ERR_GET_REASON(reason) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
        return net::ssl::error::stream_truncated;
    return error_code(static_cast<int>(ERR_get_error()), net::error::get_ssl_category());
}

}  // namespace gameserver
