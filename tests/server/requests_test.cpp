/*
 * Sends calls through the real client to a local HTTPS server and compares what the server
 * received, what the callback was given and what the log holds. A case first sets the server's
 * answer and clears the log, then makes its call and waits for the callback, and only then looks
 * at the results. The server, the log and the stored session id outlive a single case, so
 * leftovers of one would show up in the next. Most expectations are exact strings, so member
 * order, spacing and the place of each mask count.
 */
#include <functional>
#include <vector>

#include "client_fixture.h"
#include "core/save_store.h"
#include "platform/services/credential_vault.h"
#include "server/reply_fields.h"
#include "server/sign_in.h"

namespace {

using RequestsTest = ClientTest;

// Ends with a colour tag still open; sentLine puts the address after it and closes it.
const std::string kSent = "<color=#00ff00>发送Http-Post请求：</color>url = <color=#00ffff>";

// Builds the whole line, since the test compares it for equality: a changed space, colour or word
// in the client's log text fails every case.
std::string sentLine(const std::string& address, const std::string& loggedJson) {
    return kSent + address + "</color> \n JSON = <color=#ffff00>" + loggedJson + "</color>";
}

TEST_F(RequestsTest, EachRequestSendsItsMembersInOrderAndLogsThemWithSecretsMasked) {
    // The body and its logged form are written out separately, so a mask that slipped into the
    // request itself would fail as surely as a secret in the log.
    struct Case {
        const char* name;
        std::function<void(ReplyCallback)> send;
        std::string path;
        std::string body;    // bytes on the wire
        std::string logged;  // the JSON in the log line
    };
    const HttpClient& client = HttpClient::Ins();
    const std::vector<Case> cases = {
        {"login", [&](ReplyCallback cb) { client.Login("ann", "pa\"ss 密码", cb); }, "/login",
         R"({"gameType":"QX","userName":"ann","password":"pa\"ss 密码"})",
         R"({"gameType":"QX","userName":"ann","password":"***"})"},
        {"register", [&](ReplyCallback cb) { client.RegisterAccount("Zoë", "pw1", cb); },
         "/register", R"({"gameType":"QX","userName":"Zoë","password":"pw1"})",
         R"({"gameType":"QX","userName":"Zoë","password":"***"})"},
        {"change password",
         [&](ReplyCallback cb) { client.ChangePassword("ann", "old1", "new2", cb); },
         "/changePassword",
         R"({"gameType":"QX","userName":"ann","oldPassword":"old1","newPassword":"new2"})",
         R"({"gameType":"QX","userName":"ann","oldPassword":"***","newPassword":"***"})"},
        {"create order with the session of the moment",
         [&](ReplyCallback cb) {
             // The session id is changed again as soon as the call returns. The body must still
             // hold "sess-42", so the client has to read the id during the call and not later,
             // when the request goes out.
             DataUtils::sessionid() = "sess-42";
             client.CreateOrder("coins_100", "100 coins", "0.99", cb);
             DataUtils::sessionid() = "later";
         },
         "/createOrder",
         R"({"sessionId":"sess-42","payId":"coins_100","itemName":"100 coins","amount":"0.99","payChannel":"googlepay"})",
         R"({"sessionId":"***","payId":"coins_100","itemName":"100 coins","amount":"0.99","payChannel":"googlepay"})"},
        {"create order before any login, a null argument",
         [&](ReplyCallback cb) { client.CreateOrder(std::nullopt, "x", "1", cb); }, "/createOrder",
         R"({"sessionId":"","payId":null,"itemName":"x","amount":"1","payChannel":"googlepay"})",
         R"({"sessionId":"***","payId":null,"itemName":"x","amount":"1","payChannel":"googlepay"})"},
        {"order list before any login", [&](ReplyCallback cb) { client.CheckOrder(cb); },
         "/orderList", R"({"sessionId":""})", R"({"sessionId":"***"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shared().reset();
        log.clear();
        // The create order case leaves "later" behind as the session id; without this the two
        // cases that run before any login would send it instead of an empty one.
        DataUtils::sessionid().clear();
        Outcome outcome;
        c.send(outcome.callback());
        finish(outcome);
        EXPECT_TRUE(outcome.ok);
        const auto seen = shared().seen();
        // One call makes one request, so seen[0] is the request of this case and not a leftover or
        // a repeat.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].path, "/gameapi" + c.path);
        EXPECT_EQ(seen[0].body, c.body);
        EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
        ASSERT_FALSE(log.lines.empty());
        // The request line has to be the first thing the call logs, ahead of the line for the
        // reply.
        EXPECT_EQ(log.lines[0].level, engine::LogLevel::Info);
        EXPECT_EQ(log.lines[0].text, sentLine(HttpClient::URLHead() + c.path, c.logged));
    }
}

TEST_F(RequestsTest, ReplyLogLineMasksEverySessionId) {
    struct Case {
        std::string body;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {R"({"code":200,"msg":"ok","data":{"sessionId":"live-1"}})",
         R"({"code":200,"msg":"ok","data":{"sessionId":"***"}})"},
        {R"({"code":200, "data" : { "sessionId" : 12345 , "n":1}})",
         R"({"code":200, "data" : { "sessionId" : "***" , "n":1}})"},
        {R"({"data":"{\"sessionId\":\"live-2\",\"x\":\"é\"}"})",
         R"({"data":"{\"sessionId\":\"***\",\"x\":\"é\"}"})"},
        {R"({"session\u0049d":"live-3","sessionId":{"a":["live-4"]}})",
         R"({"session\u0049d":"***","sessionId":"***"})"},
        {R"({"msg":"sessionId is not a secret word","sessionIds":1})",
         R"({"msg":"sessionId is not a secret word","sessionIds":1})"},
        {R"(not json "sessionId":"live-5" cut "sessionId": "live-)",
         R"(not json "sessionId":"***" cut "sessionId": "***")"},
        {R"({"data":"{\"session\\u0049d\":\"live-6\"}"})",
         R"({"data":"{\"session\\u0049d\":\"***\"}"})"},
        // The device token is as secret as the session.
        {R"({"code":200,"data":{"sessionId":"live-1","deviceToken":"live-2"}})",
         R"({"code":200,"data":{"sessionId":"***","deviceToken":"***"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        log.clear();
        shared().respondWith(200, c.body);
        Outcome outcome;
        HttpClient::Ins().Post(url("/login"), nullptr, outcome.callback());
        finish(outcome);
        EXPECT_EQ(outcome.text, c.body);  // the caller still reads the real reply
        EXPECT_TRUE(log.contains("HTTP 响应: " + c.logged));
        // Looks through the whole log of the case, so a secret on some line other than the reply's
        // is caught too.
        for (const char* secret : {"live-1", "live-2", "live-3", "live-4", "live-5", "live-6"})
            EXPECT_FALSE(log.contains(secret)) << secret;
    }
}

// The token a login gives the device goes to the credential vault, never to the log, and every
// later request carries it back in its header.
TEST_F(RequestsTest, ALoginsDeviceTokenIsKeptInTheVaultAndSentBack) {
    // A vault of the test's own, not one in the default data folder.
    engine::Services::current().credentials = std::make_unique<engine::MemoryCredentialVault>();
    shared().respondWith(
        200, R"({"code":200,"msg":"ok","data":{"sessionId":"s-1","deviceToken":"tok-live-7"}})");
    // The callback writes to these locals by reference, so the test must wait for it before
    // reading them.
    bool done = false;
    SignInResult result;
    signIn("ann", "secret1", [&](const SignInResult& r) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(tls_test::pumpUntil([&] { return done; }));
    EXPECT_TRUE(result.signedIn);
    // The same key is read from both stores: the token has to be in the vault and must not have
    // reached the save store.
    EXPECT_EQ(engine::CredentialVault::current().get(DataUtils::KEY_DEVICE_TOKEN), "tok-live-7");
    EXPECT_EQ(SaveStore::getString(DataUtils::KEY_DEVICE_TOKEN), "");
    EXPECT_FALSE(log.contains("tok-live-7"));

    // This reply carries no token, so the header of the next request can only come from what the
    // login left. The server still remembers the login request, which is why the check below takes
    // the last one seen.
    shared().respondWith(200, R"({"code":200,"msg":"ok","data":[]})");
    Outcome outcome;
    HttpClient::Ins().CheckOrder(outcome.callback());
    finish(outcome);
    const auto seen = shared().seen();
    ASSERT_FALSE(seen.empty());
    const auto token = seen.back().headers.find("X-Device-Token");
    ASSERT_NE(token, seen.back().headers.end());
    EXPECT_EQ(token->second, "tok-live-7");
    EXPECT_FALSE(log.contains("tok-live-7"));
}

// A long reply costs the log no more than a short one: only its beginning is logged, masked as
// far as it goes, wherever the cut falls.
TEST_F(RequestsTest, LongReplyLogsItsMaskedBeginningOnly) {
    const std::string head = R"({"pad":")", glue = R"(",)";
    // Each holds the session id "ZZZ…"; the letter Z is nowhere else.
    const std::vector<std::string> tails = {
        R"("sessionId":"ZZZZZZZZZZZZ","code":200})",
        R"("sessionId" : 12345ZZZZ})",
        R"("session\u0049d":"ZZZZZZZZ"})",
        R"("data":"{\"sessionId\":\"ZZZZZZZZ\",\"k\":\"\u00e9\"}"})",
        R"("data":"{\"x\":\"{\\\"sessionId\\\":\\\"ZZZZZZZZ\\\"}\"}"})",
    };
    const std::string announced = "HTTP 响应: ";
    for (const std::string& tail : tails) {
        // The cut falls at each byte of the tail in turn.
        for (size_t at = 0; at < tail.size(); ++at) {
            SCOPED_TRACE(tail.substr(0, at) + "|" + tail.substr(at));
            // Makes head, pad, glue and the first `at` bytes of the tail fill the limit exactly.
            // With 8 bytes of head and 2 of glue, at = 5 gives a pad of the limit less 15, and the
            // cut leaves "sess with its opening quote. The limit must exceed the longest tail by
            // more than 10, or this unsigned subtraction wraps.
            const size_t pad = HttpClient::kLoggedReplyBytes - head.size() - glue.size() - at;
            const std::string body = head + std::string(pad, 'p') + glue + tail;
            log.clear();
            shared().respondWith(200, body);
            Outcome outcome;
            HttpClient::Ins().Post(url("/long"), nullptr, outcome.callback());
            finish(outcome);
            EXPECT_EQ(outcome.text, body);
            // Points into the log's own lines, so it is good only until the log is cleared for the
            // next round.
            const std::string* line = nullptr;
            for (const auto& l : log.lines)
                if (l.text.starts_with(announced)) line = &l.text;
            ASSERT_TRUE(line);
            // A single Z fails, so an id that the cut leaves without its end must be masked as
            // well.
            EXPECT_EQ(line->find('Z'), std::string::npos) << line->substr(line->size() - 80);
            EXPECT_TRUE(line->starts_with(announced + head + std::string(pad, 'p')));
            // The size given is that of the full reply, not of the part that was kept.
            EXPECT_TRUE(line->ends_with(" … (" + std::to_string(body.size()) + " bytes)"));
            // The spare 40 bytes cover the ending, which is 13 bytes plus the digits of the size,
            // and masks longer than the text they replace.
            EXPECT_LE(line->size(), announced.size() + HttpClient::kLoggedReplyBytes + 40);
        }
    }

    // A cut inside a character moves back to its start.
    std::string text = R"({"msg":"x)";
    while (text.size() < HttpClient::kLoggedReplyBytes + 10) text += "é";
    text += "\"}";
    log.clear();
    shared().respondWith(200, text);
    Outcome outcome;
    HttpClient::Ins().Post(url("/long"), nullptr, outcome.callback());
    finish(outcome);
    // With a limit of 1000, say, 9 bytes and 495 letters make 999, and the next letter would
    // straddle the cut, so 999 are kept. This relies on the limit being even.
    const size_t kept = HttpClient::kLoggedReplyBytes - 1;  // "é" is two bytes; 9 + 2k is odd
    EXPECT_TRUE(log.contains(announced + text.substr(0, kept) + " … ("));
}

// How a caller reads a reply, through the real client: "code" as text, "data" as a string
// holding the object, and a reply with no "msg".
TEST_F(RequestsTest, LoginRepliesOfEitherShapeReadTheSame) {
    struct Case {
        std::string body;
        bool readable;
    };
    const std::vector<Case> cases = {
        {R"({"code":200,"msg":"welcome","data":{"sessionId":"s-1"}})", true},
        {R"({"code":"200","msg":"welcome","data":"{\"sessionId\":\"s-1\"}"})", true},
        {R"({"code":200,"data":{"sessionId":"s-1"}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        log.clear();
        shared().respondWith(200, c.body);
        std::string session;
        bool called = false;
        HttpClient::Ins().Login("ann", "pw", [&](const ServerReply* reply, bool ok) {
            // Set before anything is read, so that the wait below ends even when reading the reply
            // fails partway.
            called = true;
            ASSERT_TRUE(ok);
            const auto fields = ReplyFields::parse(reply->text());
            const int code = fields.integer("code");
            // In the case without "msg" this read must not return: the expectation on msg would
            // then fail and the session would be filled in.
            const std::string msg = fields.text("msg");
            EXPECT_EQ(code, 200);
            EXPECT_EQ(msg, "welcome");
            session = fields.object("data").text("sessionId");
        });
        ASSERT_TRUE(tls_test::pumpUntil([&] { return called; }));
        EXPECT_EQ(session, c.readable ? "s-1" : "");
        // A reply the caller cannot read ends its handling with an error in the log.
        EXPECT_EQ(log.containsError("reply member \"msg\" is missing"), !c.readable);
    }
}

}  // namespace
