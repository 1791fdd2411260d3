/*
 * Posts requests through the HTTP client to TLS servers on the loopback interface and checks what
 * the server received, what the callback was given and which lines reached the log. Apart from a
 * post to an empty address, the callback comes after Post has returned, while finish() or
 * pumpUntil() drives the pump. A test that brings its own server puts that server's certificate
 * into ca_file before it posts, since the fixture's settings trust the shared one. Tests that run
 * a table of cases clear the log or reset the shared server between rows, because both outlive a
 * row.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "client_fixture.h"

namespace {

using engine::LogLevel;

// Matches the start of a line, so a caller may give just the fixed part of a message. The capture
// keeps lines until it is cleared, so a loop that forgets to clear it could be satisfied by the
// line of an earlier case.
bool hasLine(const engine::LogCapture& log, LogLevel level, std::string_view prefix) {
    for (const auto& line : log.lines)
        if (line.level == level && line.text.starts_with(prefix)) return true;
    return false;
}

// A loopback port on which nothing listens.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system choose a free port; getsockname then
    // writes the chosen one back into the same structure. The socket never listens.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port is stored in network byte order, and the caller needs the host's number to write it
    // into a URL.
    return ntohs(address.sin_port);
}

using HttpClientTest = ClientTest;

TEST_F(HttpClientTest, EmptyAddressCallsBackAtOnceWithoutReplyAndSendsNothing) {
    Outcome outcome;
    HttpClient::Ins().Post("", nullptr, outcome.callback());
    // Checked before any pump has run: the callback was called inside Post itself. The other
    // failures tested here arrive later, through the pump.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.hadReply);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(hasLine(log, LogLevel::Error, "HttpClient.Post: URL 为空！"));

    HttpClient::Ins().Post("", nullptr, nullptr);  // no callback: nothing to call
    EXPECT_EQ(engine::HttpTransport::instance().inFlight(), 0u);
    // One run of the pump gives a wrongly queued second callback the chance to show in the count
    // below.
    engine::NetworkPump::run();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(shared().requestCount(), 0u);
}

TEST_F(HttpClientTest, SendsTheFieldsAsCompactJsonWithTheJsonContentType) {
    struct Case {
        const char* name;
        // A function rather than a map, so that a row can build its fields step by step and the
        // null map can be told from an empty one.
        std::function<std::optional<FieldMap>()> fields;  // nothing: Post gets a null map
        std::string body;
    };
    const std::vector<Case> cases = {
        {"null map", [] { return std::nullopt; }, "{}"},
        {"first insertion order, a second set replaces in place",
         [] {
             FieldMap f;
             f.set("sessionId", "s");
             f.set("payId", "p");
             f.set("itemName", "i");
             f.set("sessionId", "t");
             return f;
         },
         R"({"sessionId":"t","payId":"p","itemName":"i"})"},
        {"escaping, non-ASCII as is, null as null",
         [] {
             FieldMap f;
             f.set("userName", "a\"b\\c/\n\t\x01");
             f.set("nick", "Ünï 玩家 🎮");
             f.set("password", std::nullopt);
             return f;
         },
         "{\"userName\":\"a\\\"b\\\\c/\\n\\t\\u0001\",\"nick\":\"Ünï 玩家 🎮\",\"password\":null}"},
        {"bytes that are not UTF-8 become U+FFFD",
         [] {
             FieldMap f;
             // 0xFF occurs in no UTF-8 text, so the body carries the three bytes EF BF BD in its
             // place and stays valid JSON.
             f.set("userName", "a\xff");
             return f;
         },
         "{\"userName\":\"a\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shared().reset();
        Outcome outcome;
        // Kept in a local until after finish(), so the pointer given to Post is valid for the
        // whole exchange.
        const auto fields = c.fields();
        HttpClient::Ins().Post(url("/echo"), fields ? &*fields : nullptr, outcome.callback());
        finish(outcome);
        EXPECT_TRUE(outcome.ok);
        const auto seen = shared().seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].path, "/echo");
        EXPECT_EQ(seen[0].body, c.body);
        // The headers may hold a name more than once; the range shows a duplicate Content-Type
        // that a plain find would hide.
        const auto type = seen[0].headers.equal_range("Content-Type");
        ASSERT_EQ(std::distance(type.first, type.second), 1);
        EXPECT_EQ(type.first->second, "application/json");
        // The length counts bytes, not characters: the body with the replaced 0xFF has 17
        // characters but 19 bytes.
        EXPECT_EQ(seen[0].headers.find("Content-Length")->second, std::to_string(c.body.size()));
    }
}

TEST_F(HttpClientTest, JudgesTheAnswerByItsStatus) {
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string text;  // what the callback reads
    };
    // The code of 200 inside the text must not sway the verdict: the same body is ok with status
    // 201 and failed with 404 and 500.
    const std::string envelope = R"({"code":200,"msg":"fine","data":{"x":1}})";
    // In the last two rows ill-formed bytes are replaced. C3 wants a continuation byte but meets
    // "(", so C3 alone is replaced and "(" stays; the cut-off F0 9F 8E becomes one mark. C0 AF is
    // an overlong form and gives two marks, and ED A0 80 encodes a surrogate and gives three, one
    // for each byte.
    const std::vector<Case> cases = {
        {200, "", true, ""},
        {201, envelope, true, envelope},
        {404, envelope, false, envelope},
        {500, envelope, false, envelope},
        {200, "bad \xC3\x28 utf8 \xF0\x9F\x8E", true, "bad \xEF\xBF\xBD( utf8 \xEF\xBF\xBD"},
        {200, "\xC0\xAF \xED\xA0\x80 🎮", true,
         "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD 🎮"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        log.clear();
        shared().respondWith(c.status, c.body);
        Outcome outcome;
        HttpClient::Ins().Post(url("/judge"), nullptr, outcome.callback());
        finish(outcome);
        EXPECT_TRUE(outcome.hadReply);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_TRUE(log.contains("HTTP response code: " + std::to_string(c.status)));
        // The two log lines exclude each other: a success logs the text at Info, a failure logs
        // the error at Error and not the body line.
        if (c.ok) {
            EXPECT_TRUE(outcome.error.empty());
            EXPECT_TRUE(hasLine(log, LogLevel::Info, "HTTP 响应: " + c.text));
            EXPECT_FALSE(log.containsError("HTTP 错误"));
        } else {
            EXPECT_NE(outcome.error.find(std::to_string(c.status)), std::string::npos);
            EXPECT_TRUE(hasLine(log, LogLevel::Error, "HTTP 错误: " + outcome.error));
            EXPECT_FALSE(log.contains("HTTP 响应"));
        }
    }
}

TEST_F(HttpClientTest, ReplyLargerThanTheLimitFails) {
    // One byte over the limit, the smallest body that must be refused.
    shared().respondWith(200, std::string(engine::HttpTransport::kMaxBody + 1, ' '));
    Outcome outcome;
    HttpClient::Ins().Post(url("/huge"), nullptr, outcome.callback());
    finish(outcome);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("larger than"), std::string::npos);
    EXPECT_TRUE(hasLine(log, LogLevel::Error, "HTTP 错误: reply larger than"));
}

TEST_F(HttpClientTest, NoAnswerFailsWithTheNoStatusValue) {
    tls_test::Server silent;  // accepts, reads the request, never answers
    silent.respond([&](const httplib::Request&, httplib::Response&) { silent.waitForRelease(); });
    tls_test::TempFolder other;
    tls_test::Certificate stranger(other.path() / "stranger.pem");

    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        double timeout;
        std::string error;  // part of the transport's text
    };
    // "onnect" lacks its first letter so that it matches the word with a capital or a small c.
    const std::vector<Case> cases = {
        {"refused connection", "https://127.0.0.1:" + std::to_string(closedPort()) + "/x",
         shared().caFile(), 10, "onnect"},
        {"certificate of a stranger", url("/x"), stranger.pemFile().string(), 10, "certificate"},
        {"self-signed certificate not trusted at all", url("/x"), "", 10, "certificate"},
        {"server that never answers", silent.base() + "/x", silent.caFile(), 0.3, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        settings().ca_file = c.caFile;
        settings().http_timeout = c.timeout;
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        HttpClient::Ins().Post(c.url, nullptr, outcome.callback());
        // No pump has run since Post, so even a connection refused at once has not reached the
        // callback yet.
        EXPECT_EQ(outcome.calls, 0);
        finish(outcome);
        // Only the silent server sets a lower bound: 0.3 * 0.9 = 0.27 seconds must have passed,
        // which shows that the exchange really waited. The rows with a timeout of 10 may fail at
        // once, so their bound is 0.
        EXPECT_GE(std::chrono::steady_clock::now() - start,
                  std::chrono::duration<double>(c.timeout < 1 ? c.timeout * 0.9 : 0));
        // The callback gets a reply object even though no answer came, unlike the empty address,
        // which gives it null. The object carries the error.
        EXPECT_TRUE(outcome.hadReply);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, ServerReply::kNoStatus);
        EXPECT_EQ(outcome.text, "");
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
        // An exchange that started logs a code line even without an answer, with 0 as the code.
        // One that could not start logs none, as the next test checks.
        EXPECT_TRUE(hasLine(log, LogLevel::Info, "HTTP response code: 0"));
        EXPECT_TRUE(hasLine(log, LogLevel::Error, "HTTP 错误: " + outcome.error));
    }
    // The request that timed out was not sent a second time.
    EXPECT_EQ(silent.requestCount(), 1u);
}

TEST_F(HttpClientTest, ExchangeThatCannotStartFailsLaterWithoutAStatusLine) {
    tls_test::TempFolder folder;
    const auto notPem = folder.path() / "ca.pem";
    // The frame lines are those of a certificate but the content does not decode, so the file can
    // be read and still yields nothing to trust. That must give another error than a missing file.
    std::ofstream(notPem) << "-----BEGIN CERTIFICATE-----\nnot base64 at all\n"
                          << "-----END CERTIFICATE-----\n";
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        std::string error;
    };
    // The first address lacks the bracket that closes its IPv6 host. The last two rows use a good
    // address, so only ca_file can make them fail.
    const std::vector<Case> cases = {
        {"malformed address", "https://[::1/x", shared().caFile(), "malformed address"},
        {"plain http would send secrets in the clear", "http://127.0.0.1:1/x", shared().caFile(),
         "not an https address"},
        {"trusted certificate file missing", url("/x"), "/nonexistent/ca.pem",
         "cannot read the trusted certificate file /nonexistent/ca.pem"},
        {"trusted certificate file without a certificate", url("/x"), notPem.string(),
         "no readable certificate in the trusted certificate file " + notPem.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        settings().ca_file = c.caFile;
        Outcome outcome;
        HttpClient::Ins().Post(c.url, nullptr, outcome.callback());
        // These failures need no network, yet they too are reported through the pump and not from
        // inside Post.
        EXPECT_EQ(outcome.calls, 0);
        finish(outcome);
        EXPECT_TRUE(outcome.hadReply);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.status, ServerReply::kNoStatus);
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
        EXPECT_TRUE(hasLine(log, LogLevel::Error, "HTTP 请求异常: " + outcome.error));
        EXPECT_FALSE(log.contains("HTTP response code"));
    }
    // Two rows point at the shared server and still nothing arrived there: an unusable ca_file
    // stops the exchange before a request is sent.
    EXPECT_EQ(shared().requestCount(), 0u);
}

// The trusted certificates are parsed once, not per connection; a `ca_file` whose text changes
// is read again before the next exchange.
TEST_F(HttpClientTest, TrustFollowsTheCertificateFileAsItIsNow) {
    tls_test::Server first, second;
    tls_test::TempFolder folder;
    const std::string caFile = (folder.path() / "ca.pem").string();
    // Rewrites the file under the same path with the certificates of the given servers, one after
    // another. The stream closes as the lambda returns, so the whole text is on disk before the
    // next Post.
    auto trust = [&](const std::vector<tls_test::Server*>& servers) {
        std::ofstream out(caFile, std::ios::trunc);
        for (const auto* server : servers) out << std::ifstream(server->caFile()).rdbuf();
    };
    auto reaches = [&](tls_test::Server& server) {
        // A connection of its own each time, so that its certificate is checked again.
        server.respond([](const httplib::Request&, httplib::Response& r) {
            r.set_header("Connection", "close");
            r.set_content("{}", "application/json");
        });
        Outcome outcome;
        HttpClient::Ins().Post(server.base() + "/x", nullptr, outcome.callback());
        finish(outcome);
        // A failure counts as missing trust only if the error speaks of the certificate; otherwise
        // a broken connection could pass for the expected refusal.
        if (!outcome.ok) {
            EXPECT_NE(outcome.error.find("certificate"), std::string::npos) << outcome.error;
        }
        return outcome.ok;
    };
    settings().ca_file = caFile;
    struct Step {
        std::vector<tls_test::Server*> trusted;
        bool first, second;
    };
    // Trust is replaced, widened and narrowed again. The last step matters as much as the others:
    // the second server, reachable a step earlier, must be refused once its certificate has left
    // the file.
    const std::vector<Step> steps = {
        {{&first}, true, false},
        {{&second}, false, true},
        {{&first, &second}, true, true},
        {{&first}, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.trusted.size());
        trust(step.trusted);
        EXPECT_EQ(reaches(first), step.first);
        EXPECT_EQ(reaches(second), step.second);
    }
}

TEST_F(HttpClientTest, AnswersArriveInTheOrderTheServerGivesThem) {
    tls_test::Server server;
    server.respond([&](const httplib::Request& request, httplib::Response& response) {
        // Holds back the first answer until the test releases it, so the second can arrive only if
        // the two exchanges do not wait for each other.
        if (request.path == "/first") server.waitForRelease();
        response.set_content(R"({"code":200,"msg":")" + request.path + "\"}", "application/json");
    });
    settings().ca_file = server.caFile();
    std::vector<std::string> order;
    auto note = [&](const ServerReply* reply, bool ok) {
        ASSERT_TRUE(reply);
        EXPECT_TRUE(ok);
        order.push_back(reply->text());
    };
    HttpClient::Ins().Post(server.base() + "/first", nullptr, note);
    HttpClient::Ins().Post(server.base() + "/second", nullptr, note);

    ASSERT_TRUE(tls_test::pumpUntil([&] { return order.size() == 1; }));
    EXPECT_EQ(order[0], R"({"code":200,"msg":"/second"})");
    // Released only after the second answer has been seen; any earlier and the order would be left
    // to chance.
    server.release();
    ASSERT_TRUE(tls_test::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order[1], R"({"code":200,"msg":"/first"})");
}

TEST_F(HttpClientTest, ErrorInOneCallbackIsLoggedAndSpoilsNoOtherExchange) {
    constexpr int kExchanges = 12;
    // Sized once and never grown: each callback keeps a pointer to its Outcome, and a reallocation
    // would leave those pointers dangling.
    std::vector<Outcome> outcomes(kExchanges);
    for (int i = 0; i < kExchanges; ++i) {
        auto record = outcomes[i].callback();
        HttpClient::Ins().Post(url("/many"), nullptr, [i, record](const ServerReply* r, bool ok) {
            // Recorded before the throw, so the exchanges whose callback fails are counted as
            // well.
            record(r, ok);
            if (i % 3 == 0) throw std::runtime_error("boom in callback " + std::to_string(i));
        });
    }
    ASSERT_TRUE(
        tls_test::pumpUntil([] { return engine::HttpTransport::instance().inFlight() == 0; }));
    engine::NetworkPump::run();
    for (int i = 0; i < kExchanges; ++i) {
        EXPECT_EQ(outcomes[i].calls, 1) << i;
        EXPECT_TRUE(outcomes[i].ok) << i;
        // The callbacks 0, 3, 6 and 9 throw. Each has a single digit, so the search for one index
        // cannot match the line of another, such as 1 in 10.
        EXPECT_EQ(log.containsError("boom in callback " + std::to_string(i)), i % 3 == 0) << i;
    }
    EXPECT_EQ(shared().requestCount(), size_t(kExchanges));
}

TEST_F(HttpClientTest, CallbackMayStartTheNextExchange) {
    Outcome second;
    int firstCalls = 0;
    HttpClient::Ins().Post(url("/one"), nullptr, [&](const ServerReply*, bool ok) {
        ++firstCalls;
        EXPECT_TRUE(ok);
        // Runs while the pump is delivering the first answer, so the client must accept a new
        // exchange in the middle of a delivery.
        HttpClient::Ins().Post(url("/two"), nullptr, second.callback());
    });
    // Waiting for the second outcome is enough, since that exchange starts only in the callback of
    // the first.
    finish(second);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(second.ok);
    const auto seen = shared().seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/two");
}

}  // namespace

// A long answer is read off the frame: the digest runs on another thread and its result comes
// with the one callback; an answer that failed is not digested.
TEST_F(HttpClientTest, ADigestReadsTheBodyOffTheFrameAndItsResultComesWithTheCallback) {
    tls_test::Server server;
    server.respond([&](const httplib::Request& request, httplib::Response& response) {
        response.status = request.path == "/broken" ? 500 : 200;
        response.set_content("[1,2,3]", "application/json");
    });
    settings().ca_file = server.caFile();
    const std::thread::id frame = std::this_thread::get_id();
    // Filled on the thread that digests and read only after both callbacks have come.
    std::vector<std::thread::id> digestedOn;
    auto digest = [&](const std::string& body) {
        digestedOn.push_back(std::this_thread::get_id());
        return std::make_shared<const std::size_t>(body.size());
    };
    std::vector<std::pair<std::string, std::size_t>> got;  // path, digested size (0: none)
    int calls = 0;
    auto note = [&](const ServerReply* reply, bool) {
        ++calls;
        // The type asked for must be the one the digest made, here std::size_t. The pointer is
        // null for the failed answer, which has no digest.
        const std::size_t* size = reply ? reply->digested<std::size_t>() : nullptr;
        // Both exchanges share this callback, so the status tells which one it serves: only
        // /broken answers with 500.
        got.emplace_back(reply && reply->responseCode() == 500 ? "/broken" : "/list",
                         size ? *size : 0);
    };
    HttpClient::Ins().Post(server.base() + "/list", nullptr, note, digest);
    HttpClient::Ins().Post(server.base() + "/broken", nullptr, note, digest);
    ASSERT_TRUE(tls_test::pumpUntil([&] { return calls == 2; }));
    // Two answers but one digest: the body that came with the 500 was never handed to it.
    ASSERT_EQ(digestedOn.size(), 1u);
    EXPECT_NE(digestedOn[0], frame);
    // The two answers may come in either order, so they are sorted before the comparison. The 7 is
    // the length of "[1,2,3]" in bytes, and 0 marks the answer without a digest.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, std::size_t>>{{"/broken", 0}, {"/list", 7}}));
}
