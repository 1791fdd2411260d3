// Every request is bounded before the server holds it: the body by its bytes as they arrive,
// whatever the framing, the header by its fields and bytes; compressed bodies are refused.
#include <gtest/gtest.h>

#include <memory>

#include "backend/database.h"
#include "backend/raw_client.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string registration(const std::string& name, const std::string& password) {
    return json{{"gameType", "QX"}, {"userName", name}, {"password", password}}.dump();
}

std::string hex(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

// `body` cut into chunks of `chunk` bytes.
std::string chunked(const std::string& body, std::size_t chunk) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        std::string part = body.substr(at, chunk);
        out += hex(part.size()) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

class RequestLimitsTest : public ServerTest {
  protected:
    void SetUp() override {
        gameserver::ServerConfig config = cheapConfig();
        config.body_limit_bytes = 1024;
        config.max_header_fields = 20;
        config.max_header_bytes = 4096;
        start(config);
    }

    // One request as raw bytes on a fresh connection; gives the reply's text.
    std::string exchange(const std::string& bytes) {
        RawClient c(server_->port());
        EXPECT_TRUE(c.handshake());
        c.send(bytes);
        return c.reply();
    }

    static std::string head(const std::string& path, const std::string& headers) {
        return "POST /gameapi" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    }

    void expectRefused(const std::string& reply, int status, const std::string& what) {
        EXPECT_EQ(statusOf(reply), status) << what << "\n" << reply.substr(0, 300);
        json body = json::parse(bodyOf(reply), nullptr, false);
        EXPECT_EQ(body.value("code", 0), status) << what;
        EXPECT_FALSE(body.value("msg", std::string()).empty()) << what;
    }
};

TEST_F(RequestLimitsTest, ChunkedBodyIsCountedAsItArrives) {
    const std::string big = registration("bob", std::string(2000, 'p'));
    struct Case {
        const char* what;
        std::size_t chunk;
    };
    for (const Case& c : {Case{"one large chunk", 4096}, Case{"many small chunks", 100}}) {
        expectRefused(
            exchange(head("/register", "Transfer-Encoding: chunked\r\n") + chunked(big, c.chunk)),
            413, c.what);
    }
    // A chunk that announces more than the limit is refused before it is sent.
    expectRefused(exchange(head("/register", "Transfer-Encoding: chunked\r\n") + "100000\r\n"), 413,
                  "announced chunk");
    EXPECT_FALSE(server_->database().findAccount("bob"));

    const std::string fits = registration("bob", "secret1");
    std::string reply =
        exchange(head("/register", "Transfer-Encoding: chunked\r\n") + chunked(fits, 10));
    EXPECT_EQ(statusOf(reply), 200) << reply;
    EXPECT_EQ(json::parse(bodyOf(reply), nullptr, false).value("code", 0), 200) << reply;
}

TEST_F(RequestLimitsTest, DeclaredLengthOverTheLimitIsRefusedBeforeTheBody) {
    // Only the header is sent: the answer comes without the server waiting for 1 MB.
    expectRefused(exchange(head("/register", "Content-Length: 1000000\r\n")), 413, "length");
}

TEST_F(RequestLimitsTest, CompressedBodyIsRefused) {
    const std::string body = registration("bob", "secret1");
    for (const char* coding : {"gzip", "deflate", "br", "identity"}) {
        expectRefused(exchange(head("/register", std::string("Content-Encoding: ") + coding +
                                                     "\r\nContent-Length: " +
                                                     std::to_string(body.size()) + "\r\n") +
                               body),
                      415, coding);
    }
    EXPECT_FALSE(server_->database().findAccount("bob"));
}

TEST_F(RequestLimitsTest, LargeHeadersAreRefused) {
    std::string many;
    for (int i = 0; i < 25; ++i) many += "X-Field-" + std::to_string(i) + ": a\r\n";
    expectRefused(exchange(head("/orderList", many + "Content-Length: 2\r\n") + "{}"), 431,
                  "25 fields");
    expectRefused(exchange(head("/orderList", "X-Big: " + std::string(5000, 'a') + "\r\n")), 431,
                  "5000 bytes");
    // 200,000 fields are cut off at the byte limit long before they are all sent.
    RawClient flood(server_->port());
    ASSERT_TRUE(flood.handshake());
    flood.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    std::string fields;
    for (int i = 0; i < 2000; ++i) fields += "A: b\r\n";
    for (int i = 0; i < 100 && flood.send(fields); ++i) {
    }
    expectRefused(flood.reply(), 431, "field flood");

    std::string reply = exchange(head("/orderList", "X-One: a\r\nContent-Length: 2\r\n") + "{}");
    EXPECT_EQ(statusOf(reply), 200) << reply;
}

TEST_F(RequestLimitsTest, MalformedRequestsGet400) {
    const std::string cases[] = {
        "POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n",
        "POST /gameapi/orderList HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n",
        "POST /gameapi/orderList HTTP/1.1\r\nBad Field: 1\r\n\r\n",
        "POST /gameapi/orderList HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        // A field folded over lines (obs-fold), by a space or a tab.
        "POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n 2\r\n"
        "Content-Length: 2\r\n\r\n{}",
        "POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length:\r\n\t2\r\n\r\n{}",
    };
    for (const std::string& bytes : cases) expectRefused(exchange(bytes), 400, bytes);

    // A folded header sent a byte at a time is found as well.
    RawClient slow(server_->port());
    ASSERT_TRUE(slow.handshake());
    for (char c : std::string("POST /gameapi/orderList HTTP/1.1\r\nX-A: 1\r\n\t2\r\n\r\n"))
        ASSERT_TRUE(slow.send(std::string(1, c)));
    expectRefused(slow.reply(), 400, "folded, a byte at a time");
}

TEST_F(RequestLimitsTest, RefusalsOfThePayPageArePages) {
    const std::string reply =
        exchange("GET /pay/abc HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n 2\r\n\r\n");
    EXPECT_EQ(statusOf(reply), 400) << reply;
    EXPECT_NE(reply.find("Content-Type: text/html"), std::string::npos) << reply;
    EXPECT_NE(bodyOf(reply).find("<h1>Bad request</h1>"), std::string::npos) << reply;
}

TEST_F(RequestLimitsTest, EmptyIdempotencyKeyIsNoKey) {
    const std::string body = registration("bob", "secret1");
    expectRefused(exchange(head("/register", "Idempotency-Key: \r\nContent-Length: " +
                                                 std::to_string(body.size()) + "\r\n") +
                           body),
                  400, "empty key");
    EXPECT_FALSE(server_->database().findAccount("bob"));
}

// How a request arrives (in pieces, several at once, asking to go on) and what its version and
// Connection header ask decide the answer's framing and whether the connection stays.
TEST_F(RequestLimitsTest, AnswersFollowTheRequestsFraming) {
    const std::string poll = "Content-Length: 2\r\n";
    auto request = [&](const std::string& version, const std::string& headers) {
        return "POST /gameapi/orderList " + version + "\r\nHost: 127.0.0.1\r\n" + poll + headers +
               "\r\n{}";
    };
    auto fieldOf = [](const std::string& reply, const std::string& name) {
        std::size_t at = reply.find("\r\n" + name + ": ");
        if (at == std::string::npos || at > reply.find("\r\n\r\n")) return std::string();
        at += name.size() + 4;
        return reply.substr(at, reply.find("\r\n", at) - at);
    };
    struct Case {
        const char* what;
        std::string version, headers, connection;
        bool stays;
    };
    const Case cases[] = {
        {"1.1", "HTTP/1.1", "", "", true},
        {"1.1 close", "HTTP/1.1", "Connection: close\r\n", "close", false},
        {"1.0", "HTTP/1.0", "", "", false},
        {"1.0 keep-alive", "HTTP/1.0", "Connection: keep-alive\r\n", "keep-alive", true},
    };
    for (const Case& c : cases) {
        RawClient client(server_->port());
        ASSERT_TRUE(client.handshake());
        client.send(request(c.version, c.headers));
        std::string reply = client.reply();
        EXPECT_EQ(statusOf(reply), 200) << c.what << "\n" << reply;
        EXPECT_EQ(reply.substr(0, 8), c.version) << c.what;
        EXPECT_EQ(fieldOf(reply, "Content-Length"), std::to_string(bodyOf(reply).size())) << c.what;
        EXPECT_EQ(fieldOf(reply, "Content-Type"), "application/json") << c.what;
        EXPECT_EQ(fieldOf(reply, "Connection"), c.connection) << c.what;
        EXPECT_EQ(client.closedWithin(300ms), !c.stays) << c.what;
    }

    // Two requests in one write, then one whose body comes later: each gets its answer, in turn.
    RawClient client(server_->port());
    ASSERT_TRUE(client.handshake());
    client.send(request("HTTP/1.1", "") + request("HTTP/1.1", ""));
    EXPECT_EQ(statusOf(client.reply()), 200);
    EXPECT_EQ(statusOf(client.reply()), 200);
    client.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\n" + poll + "\r\n");
    EXPECT_EQ(client.read(200ms), "");  // the server waits for the body
    client.send("{}");
    EXPECT_EQ(statusOf(client.reply()), 200);

    // A client that asks first is told to go on before it sends the body.
    client.send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n" +
                poll + "\r\n");
    EXPECT_EQ(client.read(5s, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send("{}");
    EXPECT_EQ(statusOf(client.reply()), 200);
}

}  // namespace
}  // namespace backend_test
