// The HTTPS side as the game's own transport (libcurl) sees it: the self-signed certificate
// passes standard verification once trusted, and one connection carries many requests.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "backend/raw_client.h"
#include "backend/server_fixture.h"
#include "support/case_name.h"

namespace backend_test {
namespace {

// Each test sends real HTTPS requests to the server that ServerTest runs in this process and
// checks what the client gets back. Most go through send(), which sets up a libcurl handle,
// performs one POST and returns result, status, new connections and body as one Exchange. The
// handle belongs to the test, so reusing it or not decides whether a connection is shared. Socket
// options, file modes and cipher suites lie outside libcurl's view, so they are checked through
// /proc, stat and a raw TLS client.
class TransportTest : public ServerTest {
  protected:
    struct Exchange {
        CURLcode result = CURLE_OK;
        long status = 0;
        long connects = 0;
        std::string body;
    };

    // libcurl may call this several times for one response, with bytes that are not
    // null-terminated, so each piece is appended by length. Returning any other count than the one
    // received would abort the transfer.
    static size_t collect(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    // POST of `body` to `url` on `curl`, trusting `ca_file` (none: the system's store only).
    static Exchange send(CURL* curl, const std::string& url, const std::string& body,
                         const std::string& ca_file) {
        Exchange e;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // libcurl keeps only the pointer and measures the text up to its null byte, so `body` must
        // outlive the perform call below.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransportTest::collect);
        // The handle keeps this pointer to a local after the return, so a reused handle needs it
        // set again before each transfer, as happens here.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &e.body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
        // An empty name leaves the option untouched: a handle that was given a CA file earlier
        // goes on trusting it.
        if (!ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
        e.result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &e.status);
        // Counts the connections newly opened for this transfer: 1 for a fresh one, 0 when an open
        // one was reused.
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &e.connects);
        return e;
    }

    std::string url(const std::string& host) const {
        return "https://" + host + ":" + std::to_string(server_->port()) + "/gameapi/orderList";
    }
};

TEST_F(TransportTest, TrustedCertificatePassesForLoopbackNames) {
    // libcurl also matches the host in the URL against the certificate, so the certificate has to
    // cover both the address and the name.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        CURL* curl = curl_easy_init();
        Exchange e = send(curl, url(host), R"({"sessionId":""})", server_->certificatePath());
        curl_easy_cleanup(curl);
        EXPECT_EQ(e.result, CURLE_OK) << host << ": " << curl_easy_strerror(e.result);
        EXPECT_EQ(e.status, 200) << host;
        // The refusal travels in the JSON body while the HTTP status stays 200, so both are
        // checked.
        EXPECT_EQ(nlohmann::json::parse(e.body)["code"], 401);
    }
}

TEST_F(TransportTest, UntrustedCertificateIsRefused) {
    CURL* curl = curl_easy_init();
    Exchange e = send(curl, url("127.0.0.1"), "{}", "");
    curl_easy_cleanup(curl);
    EXPECT_EQ(e.result, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(e.result);
}

TEST_F(TransportTest, OneConnectionCarriesManyRequests) {
    // The open connection lives in the handle's own cache, so one handle has to serve the whole
    // loop.
    CURL* curl = curl_easy_init();
    long connects = 0;
    for (int i = 0; i < 20; ++i) {
        Exchange e =
            send(curl, url("127.0.0.1"), R"({"sessionId":""})", server_->certificatePath());
        ASSERT_EQ(e.result, CURLE_OK) << curl_easy_strerror(e.result);
        connects += e.connects;
    }
    curl_easy_cleanup(curl);
    // The first request adds 1 and the other 19 add 0.
    EXPECT_EQ(connects, 1);
}

// The server's end of a live connection: a socket of this process whose own port is the
// server's and which has a peer. Gives whether it has TCP_NODELAY, or -1 when none is found.
int serverSideNoDelay(int port) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        // Descriptors that are not sockets fail getsockname and are skipped. The client's end has
        // the server's port as its peer, not as its own, so the port test drops it.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        size = sizeof peer;
        // The listening socket has the right port too, but no peer, so it fails here.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        int on = 0;
        size = sizeof on;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0) return on != 0;
    }
    return -1;
}

TEST_F(TransportTest, ServerSocketsSendWithoutDelay) {
    ASSERT_EQ(post("/orderList", {{"sessionId", ""}}).status, 200);  // the connection stays open
    EXPECT_EQ(serverSideNoDelay(server_->port()), 1);
}

struct CipherCase {
    const char* name;  // the only TLS 1.2 suite the client offers
    bool accepted;
};
using test_support::PrintTo;

class TlsCipherTest : public ServerTest, public ::testing::WithParamInterface<CipherCase> {};

// TLS 1.2 clients get forward-secret AEAD suites only; a client offering nothing else than CBC
// is refused at the handshake.
TEST_P(TlsCipherTest, OnlyAeadSuitesAreAgreed) {
    RawClient client(server_->port());
    // An empty name stands for a handshake that did not succeed.
    std::string agreed = client.handshakeTls12(GetParam().name);
    if (!GetParam().accepted) {
        EXPECT_EQ(agreed, "");
        return;
    }
    EXPECT_EQ(agreed, GetParam().name);
    // The blank line ends the headers, and Content-Length 2 covers exactly the two bytes of `{}`.
    ASSERT_TRUE(
        client.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Length: 2\r\n\r\n{}"));
    EXPECT_EQ(statusOf(client.reply()), 200);
}

// The first two suites use CBC, the last three are AEAD. All five need a certificate with an ECDSA
// key.
INSTANTIATE_TEST_SUITE_P(Suites, TlsCipherTest,
                         ::testing::Values(CipherCase{"ECDHE-ECDSA-AES128-SHA", false},
                                           CipherCase{"ECDHE-ECDSA-AES256-SHA384", false},
                                           CipherCase{"ECDHE-ECDSA-AES128-GCM-SHA256", true},
                                           CipherCase{"ECDHE-ECDSA-AES256-GCM-SHA384", true},
                                           CipherCase{"ECDHE-ECDSA-CHACHA20-POLY1305", true}));

TEST_F(TransportTest, KeyIsPrivateAndCertificateReadable) {
    struct stat key {
    }, cert{};
    ASSERT_EQ(stat((data_dir_ / "key.pem").c_str(), &key), 0);
    ASSERT_EQ(stat(server_->certificatePath().c_str(), &cert), 0);
    // The mask drops the file type bits, leaving the permissions: 0600 lets only the owner read
    // and write.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(cert.st_mode & 0777, 0644u);
    EXPECT_EQ(server_->certificatePath(), std::filesystem::absolute(data_dir_ / "cert.pem"));
}

TEST_F(TransportTest, GivenCertificateIsServedInsteadOfANewOne) {
    // The pair made for this data folder serves as "a real certificate" for a second folder.
    TempDir other;
    gameserver::ServerOptions options;
    // Port 0 lets the system pick a free port, so this server can run beside the fixture's. The
    // real number is read from given.port() after start().
    options.port = 0;
    options.data_dir = other.path();
    options.cert_file = server_->certificatePath();
    options.key_file = data_dir_ / "key.pem";
    options.config = cheapConfig();
    options.config.access_log = (other.path() / "access.log").string();
    gameserver::GameServer given(options);
    given.start();
    EXPECT_FALSE(std::filesystem::exists(other.path() / "cert.pem"));
    CURL* curl = curl_easy_init();
    Exchange e =
        send(curl, "https://127.0.0.1:" + std::to_string(given.port()) + "/gameapi/orderList", "{}",
             server_->certificatePath());
    curl_easy_cleanup(curl);
    EXPECT_EQ(e.result, CURLE_OK) << curl_easy_strerror(e.result);

    // A certificate without its key is rejected in the constructor, before any start().
    options.key_file.clear();
    EXPECT_THROW(gameserver::GameServer half(options), std::invalid_argument);
}

}  // namespace
}  // namespace backend_test
