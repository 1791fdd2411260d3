// The five requests against a real server on loopback: what each carries out and what each
// refuses, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "backend/database.h"
#include "backend/password_hasher.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;

// The body shared by /register and /login, which take the same three members.
json account(const std::string& name, const std::string& password) {
    return {{"gameType", "QX"}, {"userName", name}, {"password", password}};
}

// Tests run against the server that ServerTest starts. Those that need other settings call
// start(config) before they register anyone.
class GameApiTest : public ServerTest {};

// The success path through three of the requests. The texts are only required to be non-empty, so
// their wording can change without touching the test.
TEST_F(GameApiTest, RegisterLoginAndListOrders) {
    Reply r = post("/register", account("ann", "secret1"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body["code"], 200);
    EXPECT_FALSE(r.body["msg"].get<std::string>().empty());

    r = post("/login", account("ann", "secret1"));
    EXPECT_EQ(r.body["code"], 200);
    EXPECT_FALSE(r.body["msg"].get<std::string>().empty());
    std::string session = r.body["data"]["sessionId"];
    // The id is 32 bytes written as 64 lower-case hex digits. Other tests rely on this form when
    // they make up an unknown session.
    EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{64}"))) << session;

    // An account without orders gets an empty array, not null and not a missing member.
    EXPECT_EQ(orderList(session), json::array());
}

// Logging in on a second device must not end the session on the first, so both ids are used after
// the second login.
TEST_F(GameApiTest, EveryLoginGivesANewSessionAndEarlierOnesStayValid) {
    registerAccount("ann", "secret1");
    std::string first = login("ann", "secret1");
    std::string second = login("ann", "secret1");
    EXPECT_NE(first, second);
    EXPECT_EQ(post("/orderList", {{"sessionId", first}}).body["code"], 200);
    EXPECT_EQ(post("/orderList", {{"sessionId", second}}).body["code"], 200);
}

TEST_F(GameApiTest, NamesAreUniqueWithoutCase) {
    registerAccount("Ann", "secret1");
    for (const char* name : {"Ann", "ann", "ANN"}) {
        Reply r = post("/register", account(name, "other-pass"));
        // A refusal is an answered request: the HTTP status stays 200, and the reason is in the
        // "code".
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body["code"], 409) << name;
    }
    EXPECT_FALSE(login("ann", "secret1").empty());
    // The refused registrations all sent "other-pass". That it does not open the account shows
    // that none of them replaced the password.
    Reply wrong = post("/login", account("Ann", "other-pass"));
    EXPECT_EQ(wrong.body["code"], 401);
}

// "Amélie" typed with a precomposed é or with e and a combining accent is one name, stored in
// the precomposed (NFC) form; ASCII case is ignored on top of that.
TEST_F(GameApiTest, NamesAreOneNameInEverySpelling) {
    // The first spelling has é as one code point, U+00E9. The second has a plain e followed by the
    // combining accent U+0301, so the two differ byte for byte.
    const std::string composed = "Am\u00e9lie", decomposed = "Ame\u0301lie";
    registerAccount(decomposed, "secret1");
    // The name was registered decomposed and is looked up composed. The line below then checks the
    // stored spelling itself, which the lookup alone would not prove.
    ASSERT_TRUE(server_->database().findAccount(composed));
    EXPECT_EQ(server_->database().findAccount(composed)->name, composed);
    for (const std::string& name : {composed, decomposed, std::string("AM\u00e9LIE")})
        EXPECT_EQ(post("/register", account(name, "other-pass")).body["code"], 409) << name;
    EXPECT_FALSE(login(composed, "secret1").empty());
    EXPECT_FALSE(login(decomposed, "secret1").empty());
    EXPECT_FALSE(login("aM\u00e9lIE", "secret1").empty());
}

// A name stored as it was sent, before names were normalised, keeps working in that spelling
// even though it would no longer be taken as it is.
TEST_F(GameApiTest, NamesStoredBeforeNormalisingStillLogIn) {
    gameserver::PasswordHasher hasher(1, 8192, 1);
    const std::string old_name = "Ame\u0301lie", invisible = "bo\u200bb";
    // Written straight to the database, because a registration would normalise the first name and
    // refuse the second for its invisible character.
    ASSERT_TRUE(server_->database().addAccount(old_name, hasher.hash("secret1"), 0));
    ASSERT_TRUE(server_->database().addAccount(invisible, hasher.hash("secret2"), 0));
    EXPECT_FALSE(login(old_name, "secret1").empty());
    EXPECT_FALSE(login(invisible, "secret2").empty());
    // Normalised, this name is "Amélie", which is not in the database. It is found as taken only
    // if the spelling as sent is looked up as well; otherwise a second account would appear beside
    // the old one.
    EXPECT_EQ(post("/register", account(old_name, "other-pass")).body["code"], 409);
    json change = {{"gameType", "QX"},
                   {"userName", old_name},
                   {"oldPassword", "secret1"},
                   {"newPassword", "newpass1"}};
    // The change has to find the old spelling just as the login does, and the login after it shows
    // that the new password went to that account.
    EXPECT_EQ(post("/changePassword", change).body["code"], 200);
    EXPECT_FALSE(login(old_name, "newpass1").empty());
}

// A server that first looks for the name and then adds it as a separate step could let two of the
// eight threads pass the look-up together. Exactly one may be told 200.
TEST_F(GameApiTest, ParallelRegistrationsOfOneNameMakeOneAccount) {
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The number is captured by value because the loop moves on while the thread runs; the
        // counter is shared by reference and is atomic for that reason.
        threads.emplace_back([&, i] {
            // Each thread has its own client and so its own connection, which lets the requests
            // reach the server side by side. The server's certificate is given as the authority so
            // that verification can stay on.
            httplib::SSLClient c("127.0.0.1", server_->port());
            c.set_ca_cert_path(server_->certificatePath().c_str());
            c.enable_server_certificate_verification(true);
            auto res =
                c.Post("/gameapi/register", account("race", "password" + std::to_string(i)).dump(),
                       "application/json");
            // A request that failed on the way has no result and must be tested for before its
            // body is read. It counts as not created.
            if (res && json::parse(res->body)["code"] == 200) ++created;
        });
    }
    // All threads have to end before the counter is compared, and before the locals they refer to
    // go away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(created, 1);
}

// One request and the code it must be refused with; what names the case in a failure message.
struct Refusal {
    const char* what;
    const char* path;
    json body;
    int code;
};

// Each is refused with HTTP 200, the "code" given and a message; none changes anything.
TEST_F(GameApiTest, RefusalsCarryACodeAndAMessage) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    // Has the form of a real session id, so it gets past a check of the form and must fail at the
    // look-up. The "abc" cases below fail on the form, and both end in 401.
    const std::string unknown_session(64, 'a');
    // Some rows depend on details. The two accented letters are four code points as sent but two
    // once composed, so they show that the length is counted after normalising. The name with a
    // NUL is built with its length of 4, because without it the string would end at "bo" and be
    // refused merely for being short. The order for COIN_150000 names a real pack but sends 1 as
    // its price, so the amount is checked against the catalogue and not taken from the client.
    const Refusal refusals[] = {
        {"register without password", "/register", {{"gameType", "QX"}, {"userName", "bob"}}, 400},
        {"register with empty name", "/register", account("", "secret1"), 400},
        {"register with null password",
         "/register",
         {{"gameType", "QX"}, {"userName", "bob"}, {"password", nullptr}},
         400},
        {"register without game type",
         "/register",
         {{"userName", "bob"}, {"password", "secret1"}},
         400},
        {"register with a short name", "/register", account("bo", "secret1"), 400},
        {"register with a long name", "/register", account(std::string(33, 'b'), "secret1"), 400},
        {"register with a control character", "/register", account("bo\tb", "secret1"), 400},
        {"register with a space at the end", "/register", account("bob ", "secret1"), 400},
        {"register with a no-break space at the end", "/register", account("bob\u00a0", "secret1"),
         400},
        {"register with a zero-width space", "/register", account("bo\u200bb", "secret1"), 400},
        {"register with a right-to-left override", "/register", account("bob\u202egpj", "secret1"),
         400},
        {"register with a hangul filler", "/register", account("bob\u3164", "secret1"), 400},
        {"register with a soft hyphen", "/register", account("bo\u00adb", "secret1"), 400},
        {"register with an ideographic space", "/register", account("bo\u3000b", "secret1"), 400},
        {"register with a NUL", "/register", account(std::string("bo\0b", 4), "secret1"), 400},
        {"register two accents short", "/register", account("e\u0301e\u0301", "secret1"), 400},
        {"register with a short password", "/register", account("bob", "12345"), 400},
        {"register a taken name", "/register", account("ann", "another1"), 409},
        {"login with a wrong password", "/login", account("ann", "wrong-pass"), 401},
        {"login with an unknown name", "/login", account("nobody", "secret1"), 401},
        {"login with empty password", "/login", account("ann", ""), 400},
        {"change with a wrong old password",
         "/changePassword",
         {{"gameType", "QX"},
          {"userName", "ann"},
          {"oldPassword", "wrong"},
          {"newPassword", "newpass1"}},
         401},
        {"change for an unknown name",
         "/changePassword",
         {{"gameType", "QX"},
          {"userName", "nobody"},
          {"oldPassword", "secret1"},
          {"newPassword", "newpass1"}},
         401},
        {"change to a short password",
         "/changePassword",
         {{"gameType", "QX"},
          {"userName", "ann"},
          {"oldPassword", "secret1"},
          {"newPassword", "12345"}},
         400},
        {"change without old password",
         "/changePassword",
         {{"gameType", "QX"}, {"userName", "ann"}, {"newPassword", "newpass1"}},
         400},
        {"order without session",
         "/createOrder",
         {{"sessionId", ""},
          {"payId", "COIN_5000"},
          {"itemName", "COIN 5000"},
          {"amount", "499"},
          {"payChannel", "googlepay"}},
         401},
        {"order with a malformed session",
         "/createOrder",
         {{"sessionId", "abc"},
          {"payId", "COIN_5000"},
          {"itemName", "COIN 5000"},
          {"amount", "499"},
          {"payChannel", "googlepay"}},
         401},
        {"order with an unknown session",
         "/createOrder",
         {{"sessionId", unknown_session},
          {"payId", "COIN_5000"},
          {"itemName", "COIN 5000"},
          {"amount", "499"},
          {"payChannel", "googlepay"}},
         401},
        {"order of an unknown pack",
         "/createOrder",
         {{"sessionId", session},
          {"payId", "COIN_3000"},
          {"itemName", "COIN 3000"},
          {"amount", ""},
          {"payChannel", "googlepay"}},
         400},
        {"order at another price",
         "/createOrder",
         {{"sessionId", session},
          {"payId", "COIN_150000"},
          {"itemName", "COIN 150000"},
          {"amount", "1"},
          {"payChannel", "googlepay"}},
         400},
        {"order without item name",
         "/createOrder",
         {{"sessionId", session},
          {"payId", "COIN_5000"},
          {"amount", "499"},
          {"payChannel", "googlepay"}},
         400},
        {"order list without session", "/orderList", {{"sessionId", ""}}, 401},
        {"order list with an unknown session", "/orderList", {{"sessionId", unknown_session}}, 401},
    };
    // The rows run against one server in turn, so each also has to leave ann, her password and her
    // session as the later rows need them.
    for (const Refusal& r : refusals) {
        Reply reply = post(r.path, r.body);
        EXPECT_EQ(reply.status, 200) << r.what;
        EXPECT_EQ(reply.body["code"], r.code) << r.what << ": " << reply.text;
        EXPECT_FALSE(reply.body.value("msg", std::string()).empty()) << r.what;
        // A refusal carries no data, so a client cannot take part of it for a result.
        EXPECT_FALSE(reply.body.contains("data")) << r.what;
    }
    // The checks after the loop look for side effects: no order was made, ann's password still
    // works although changes were tried, and no refused registration left an account named bob.
    EXPECT_EQ(orderList(session), json::array());
    EXPECT_FALSE(login("ann", "secret1").empty());
    EXPECT_EQ(post("/login", account("bob", "secret1")).body["code"], 401);
}

// The whole reply text is compared, not just the code. Any difference would tell a stranger which
// names have an account.
TEST_F(GameApiTest, WrongPasswordAndUnknownNameReadTheSame) {
    registerAccount("ann", "secret1");
    Reply wrong = post("/login", account("ann", "nope-nope"));
    Reply unknown = post("/login", account("nobody", "nope-nope"));
    EXPECT_EQ(wrong.text, unknown.text);
    // The name is left out and filled in before each request, so the two changes differ in nothing
    // else.
    json change = {{"gameType", "QX"}, {"oldPassword", "nope-nope"}, {"newPassword", "newpass1"}};
    change["userName"] = "ann";
    Reply wrong_old = post("/changePassword", change);
    change["userName"] = "nobody";
    Reply unknown_old = post("/changePassword", change);
    EXPECT_EQ(wrong_old.text, unknown_old.text);
}

// Not a JSON object of texts: HTTP 400 with an envelope, and nothing done.
TEST_F(GameApiTest, MalformedBodiesGet400AndChangeNothing) {
    const std::string bodies[] = {
        "",
        "not json",
        "[]",
        "\"text\"",
        "null",
        R"({"gameType":"QX","userName":"bob","password":"secret1")",
        R"({"gameType":"QX","userName":"bob","password":1234567})",
        R"({"gameType":"QX","userName":"bob","password":"secret1","extra":true})",
        R"({"gameType":"QX","userName":["bob"],"password":"secret1"})",
        R"({"gameType":"QX","userName":{"a":"b"},"password":"secret1"})",
        // A member named twice: another reader may take the other value.
        R"({"gameType":"QX","userName":"bob","userName":"eve","password":"secret1"})",
        R"({"gameType":"QX","userName":"bob","password":"secret1","u\u0073erName":"eve"})",
        "{\"gameType\":\"QX\",\"userName\":\"b\xff\xfe\",\"password\":\"secret1\"}",
    };
    // The same bodies go to every path and get the same answer, so the form is checked before any
    // request looks for the members it needs.
    for (const char* path :
         {"/register", "/login", "/changePassword", "/createOrder", "/orderList"}) {
        for (const std::string& body : bodies) {
            Reply r = postRaw(path, body);
            // Here the HTTP status is 400 as well. A well-formed object with a missing or
            // unsuitable member gets code 400 under HTTP status 200, and the fixed text below also
            // sets the two apart.
            EXPECT_EQ(r.status, 400) << path << " " << body;
            EXPECT_EQ(r.body["code"], 400) << path << " " << body;
            EXPECT_EQ(r.body["msg"], "Malformed request body");
        }
    }
    // Asks the database directly, since several of the bodies name bob and one of them might have
    // been carried out in spite of its answer.
    EXPECT_FALSE(server_->database().findAccount("bob"));
}

TEST_F(GameApiTest, BodyOverTheLimitGets413AndChangesNothing) {
    gameserver::ServerConfig config = cheapConfig();
    // Low enough that a password of 2000 characters passes it, while the registration with 128
    // characters at the end stays below it.
    config.body_limit_bytes = 1024;
    start(config);
    Reply big = post("/register", account("bob", std::string(2000, 'p')));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body["code"], 413);
    EXPECT_FALSE(big.body.value("msg", std::string()).empty());
    EXPECT_FALSE(server_->database().findAccount("bob"));
    // A body within the limit is still served on a fresh connection.
    registerAccount("bob", std::string(128, 'p'));
}

// An unknown path gets 404 as the HTTP status and again in the body, so a client that reads only
// the envelope also learns of it.
TEST_F(GameApiTest, UnknownRequestIsRefused) {
    Reply r = post("/deleteEverything", json::object());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["code"], 404);
}

// Whoever is still signed in with the old password is put out by the change: the session from
// before it gets 401, and so does a new login with the old password.
TEST_F(GameApiTest, PasswordChangeEndsSessionsAndSwapsThePassword) {
    registerAccount("ann", "secret1");
    std::string before = login("ann", "secret1");
    Reply r = post("/changePassword", {{"gameType", "QX"},
                                       {"userName", "ann"},
                                       {"oldPassword", "secret1"},
                                       {"newPassword", "secret2"}});
    EXPECT_EQ(r.body["code"], 200) << r.text;
    EXPECT_FALSE(r.body["msg"].get<std::string>().empty());
    EXPECT_EQ(post("/orderList", {{"sessionId", before}}).body["code"], 401);
    EXPECT_EQ(post("/login", account("ann", "secret1")).body["code"], 401);
    EXPECT_FALSE(login("ann", "secret2").empty());
}

TEST_F(GameApiTest, SessionsExpireUnlessUsed) {
    gameserver::ServerConfig config = cheapConfig();
    config.session_expiry_seconds = 2;
    start(config);
    registerAccount("ann", "secret1");
    std::string used = login("ann", "secret1");
    std::string idle = login("ann", "secret1");
    // Times are counted from the logins, with an expiry of 2 seconds. At about 1.3 s one session
    // is used, which starts its time again. At about 2.3 s the idle one is past its limit, while
    // the used one has rested for about 1 s. Changed pauses have to keep both true, with room for
    // a slow machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(post("/orderList", {{"sessionId", used}}).body["code"], 200);  // renews it
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(post("/orderList", {{"sessionId", used}}).body["code"], 200);
    Reply expired = post("/orderList", {{"sessionId", idle}});
    EXPECT_EQ(expired.body["code"], 401);
    EXPECT_FALSE(expired.body.value("msg", std::string()).empty());
    // The expired session is tried on an order too, as creating one checks the session on its own
    // path.
    Reply order = post("/createOrder", {{"sessionId", idle},
                                        {"payId", "COIN_5000"},
                                        {"itemName", "COIN 5000"},
                                        {"amount", "499"},
                                        {"payChannel", "googlepay"}});
    EXPECT_EQ(order.body["code"], 401);
}

TEST_F(GameApiTest, OrderIsListedForItsOwnAccountOnly) {
    registerAccount("ann", "secret1");
    registerAccount("bob", "secret2");
    std::string ann = login("ann", "secret1");
    std::string bob = login("bob", "secret2");

    json created = createOrder(ann, "COIN_20000", "1999");
    std::string order_no = created["orderNo"];
    // A search backwards from position 0 can match only at the start, so the result 0 means that
    // the link begins with the public address and /pay/.
    EXPECT_EQ(std::string(created["payLink"]).rfind(server_->publicBase() + "/pay/", 0), 0u);

    json list = orderList(ann);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["orderNo"], order_no);
    EXPECT_EQ(list[0]["payId"], "COIN_20000");
    EXPECT_EQ(list[0]["itemName"], "COIN 20000");
    EXPECT_EQ(list[0]["amount"], "1999");
    EXPECT_EQ(list[0]["payChannel"], "googlepay");
    EXPECT_EQ(list[0]["paymentStatus"], 0);
    // An unpaid order lists paidAt as null; the member is present, so a client need not test for
    // it.
    EXPECT_TRUE(list[0]["paidAt"].is_null());

    // Bob is asked while ann already has an order, so an order list that ignored the account would
    // show it.
    EXPECT_EQ(orderList(bob), json::array());
    std::string second = createOrder(ann)["orderNo"];
    EXPECT_NE(second, order_no);
    EXPECT_EQ(orderList(ann).size(), 2u);
}

TEST_F(GameApiTest, OrdersFromAnotherStorefrontListWithoutPackId) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    gameserver::Database& db = server_->database();
    // Added through the database because /createOrder does not accept an order without a pack id.
    // The item name contains quotes, a backslash and a letter outside ASCII, all of which the list
    // has to escape or pass on unharmed.
    gameserver::NewOrder sold{
        {"QXSTORE1", std::nullopt, "Starter \"K\xC3\xB6ln\" \\ pack", "99", "store", 1000, 2000},
        db.findAccount("ann")->id,
        std::nullopt};
    ASSERT_TRUE(db.addOrder(sold));
    // The second insert with the same number returns false instead of replacing the first, and the
    // list below still holds one order.
    EXPECT_FALSE(db.addOrder(sold));  // order numbers are unique
    json list = orderList(session);
    ASSERT_EQ(list.size(), 1u);
    // The whole object is compared, so an additional member fails the test as well. A creation
    // time of 1000 is stored and 1 is listed: the database counts in milliseconds and the reply in
    // seconds.
    EXPECT_EQ(list[0], (json{{"orderNo", "QXSTORE1"},
                             {"payId", nullptr},
                             {"itemName", "Starter \"K\xC3\xB6ln\" \\ pack"},
                             {"amount", "99"},
                             {"payChannel", "store"},
                             {"paymentStatus", 0},
                             {"createdAt", 1},
                             {"paidAt", nullptr}}));  // an order is added unpaid
}

TEST_F(GameApiTest, PackCatalogueAndStatusNumbersAreSettings) {
    gameserver::ServerConfig config = cheapConfig();
    // The pack's price is an empty string, and the order below sends an empty amount to match it.
    config.packs = {{"COIN_7000", ""}};
    config.payment_status_unpaid = 5;
    config.payment_status_paid = 9;
    start(config);
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    json created = createOrder(session, "COIN_7000", "");
    // COIN_5000 is not in the configured list, so the order is refused.
    Reply refused = post("/createOrder", {{"sessionId", session},
                                          {"payId", "COIN_5000"},
                                          {"itemName", "COIN 5000"},
                                          {"amount", "499"},
                                          {"payChannel", "googlepay"}});
    EXPECT_EQ(refused.body["code"], 400);
    EXPECT_EQ(orderList(session)[0]["paymentStatus"], 5);
    // Posting to the pay link marks the order as paid. The list then changes from 5 to 9, the two
    // numbers configured above, so neither status is fixed in the code.
    EXPECT_EQ(page("POST", created["payLink"]).status, 200);
    EXPECT_EQ(orderList(session)[0]["paymentStatus"], 9);
}

TEST_F(GameApiTest, PayLinksUseThePublicAddress) {
    gameserver::ServerConfig config = cheapConfig();
    // The links have to start with this address instead of the one the server listens on, which
    // players could not reach from outside.
    config.public_url = "https://games.example.com";
    start(config);
    registerAccount("ann", "secret1");
    std::string link = createOrder(login("ann", "secret1"))["payLink"];
    // The dots are escaped because a bare dot matches any character. The match covers the whole
    // link, so nothing may follow the 64 hex digits.
    EXPECT_TRUE(
        std::regex_match(link, std::regex("https://games\\.example\\.com/pay/[0-9a-f]{64}")))
        << link;
}

}  // namespace
}  // namespace backend_test
