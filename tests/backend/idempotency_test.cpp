// Requests with an Idempotency-Key against a real server on loopback: a resend of a request is
// answered with the first reply and carried out once, whatever arrives when.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

#include "backend/database.h"
#include "backend/reply_store.h"
#include "backend/secret_token.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string newKey() { return gameserver::randomToken(16); }

httplib::Headers keyed(const std::string& key) { return {{"Idempotency-Key", key}}; }

json account(const std::string& name, const std::string& password) {
    return {{"gameType", "QX"}, {"userName", name}, {"password", password}};
}

json passwordChange(const std::string& name, const std::string& from, const std::string& to) {
    return {{"gameType", "QX"}, {"userName", name}, {"oldPassword", from}, {"newPassword", to}};
}

json order(const std::string& session, const std::string& channel = "googlepay") {
    return {{"sessionId", session},
            {"payId", "COIN_5000"},
            {"itemName", "COIN 5000"},
            {"amount", "499"},
            {"payChannel", channel}};
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class IdempotencyTest : public ServerTest {
  protected:
    Reply send(const std::string& path, const json& body, const std::string& key) {
        return postRaw(path, body.dump(), keyed(key));
    }
    // The resend the game's transport makes after its connection was dropped: the same bytes
    // and key on a fresh connection.
    Reply resend(const std::string& path, const json& body, const std::string& key) {
        auto fresh = newClient();
        return postOn(*fresh, path, body.dump(), keyed(key));
    }

    // One number from the server's database file, read beside the running server.
    int64_t sqlCount(const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((data_dir_ / "gameserver.db").c_str(), &db, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }
    int64_t pendingKeys() { return sqlCount("SELECT COUNT(*) FROM replies WHERE status IS NULL"); }

    // `n` clients, each on a warm connection of its own, send the same request at once.
    std::vector<Reply> sendTogether(int n, const std::string& path, const json& body,
                                    const std::string& key) {
        std::vector<std::unique_ptr<httplib::SSLClient>> clients;
        for (int i = 0; i < n; ++i) {
            clients.push_back(newClient());
            EXPECT_EQ(postOn(*clients.back(), "/orderList", R"({"sessionId":""})").status, 200);
        }
        std::vector<Reply> replies(n);
        std::latch ready(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                replies[i] = postOn(*clients[i], path, body.dump(), keyed(key));
            });
        for (auto& t : threads) t.join();
        return replies;
    }
};

// Each changing request, resent with its key: the first reply again, word for word, and the
// request carried out once. `once` checks the effect happened exactly once.
TEST_F(IdempotencyTest, ResendGetsTheFirstReplyAndNoSecondEffect) {
    struct Case {
        const char* path;
        std::function<json()> body;
        std::function<void(const Reply& first)> once;
    };
    registerAccount("lin", "secret1");
    registerAccount("cho", "secret1");
    registerAccount("ord", "secret1");
    const std::string session = login("ord", "secret1");
    const Case cases[] = {
        {"/register", [] { return account("ann", "secret1"); },
         [&](const Reply&) {
             // Carried out again it would say the name is taken.
             EXPECT_EQ(post("/register", account("ann", "secret1")).body["code"], 409);
             EXPECT_FALSE(login("ann", "secret1").empty());
         }},
        {"/login", [] { return account("lin", "secret1"); },
         [&](const Reply& first) {
             EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM sessions WHERE account_id = (SELECT id "
                                "FROM accounts WHERE name = 'lin')"),
                       1);
             std::string kept = first.body["data"]["sessionId"];
             EXPECT_EQ(post("/orderList", {{"sessionId", kept}}).body["code"], 200);
         }},
        {"/changePassword", [] { return passwordChange("cho", "secret1", "secret2"); },
         [&](const Reply&) {
             // Carried out again it would fail: the old password is gone.
             EXPECT_EQ(
                 post("/changePassword", passwordChange("cho", "secret1", "secret2")).body["code"],
                 401);
             EXPECT_FALSE(login("cho", "secret2").empty());
         }},
        {"/createOrder", [&] { return order(session); },
         [&](const Reply& first) {
             json list = orderList(session);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]["orderNo"], first.body["data"]["orderNo"]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string key = newKey();
        Reply first = send(c.path, c.body(), key);
        ASSERT_EQ(first.status, 200);
        ASSERT_EQ(first.body["code"], 200) << first.text;
        for (int i = 0; i < 2; ++i) {
            Reply again = resend(c.path, c.body(), key);
            EXPECT_EQ(again.status, 200);
            EXPECT_EQ(again.text, first.text);
        }
        c.once(first);
    }
    // The access log tells a repeat apart, without the key.
    std::string log = fileBytes(dir_.path() / "access.log");
    EXPECT_NE(log.find("\"replayed\":true"), std::string::npos);
}

// A kept refusal is not a second failed attempt: resends of one wrong login count once.
TEST_F(IdempotencyTest, RefusalsAreKeptLikeSuccesses) {
    gameserver::ServerConfig config = cheapConfig();
    config.throttle_account_failures = 2;
    start(config);
    registerAccount("ann", "secret1");
    const std::string key = newKey();
    Reply wrong = send("/login", account("ann", "wrong-pass"), key);
    EXPECT_EQ(wrong.body["code"], 401);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resend("/login", account("ann", "wrong-pass"), key).text, wrong.text);
    EXPECT_FALSE(login("ann", "secret1").empty());
}

// A key sent again with anything else is refused, changes nothing, and leaves the first
// reply in place; no other account ever gets it.
TEST_F(IdempotencyTest, KeyWithAnotherRequestIsRefused) {
    registerAccount("ann", "secret1");
    registerAccount("bob", "secret1");
    const std::string ann = login("ann", "secret1");
    const std::string bob = login("bob", "secret1");
    const std::string key = newKey();
    Reply first = send("/createOrder", order(ann), key);
    ASSERT_EQ(first.body["code"], 200) << first.text;

    const std::pair<const char*, json> others[] = {
        {"/createOrder", order(ann, "paypal")},
        {"/createOrder", order(bob)},
        {"/register", account("cy", "secret1")},
        {"/login", account("ann", "secret1")},
    };
    for (const auto& [path, body] : others) {
        Reply refused = resend(path, body, key);
        EXPECT_EQ(refused.status, 422) << path << " " << body.dump();
        EXPECT_EQ(refused.body["code"], 422) << refused.text;
        EXPECT_NE(refused.body.value("msg", std::string()).find("Idempotency-Key"),
                  std::string::npos);
        EXPECT_FALSE(refused.body.contains("data"));
    }
    EXPECT_EQ(orderList(ann).size(), 1u);
    EXPECT_EQ(orderList(bob).size(), 0u);
    EXPECT_FALSE(server_->database().findAccount("cy"));
    EXPECT_EQ(resend("/createOrder", order(ann), key).text, first.text);
}

TEST_F(IdempotencyTest, ConcurrentRequestsWithOneKeyHaveOneEffect) {
    gameserver::ServerConfig config = cheapConfig();
    config.worker_threads = 32;
    // A hash that takes a while, so the others arrive while the first is carried out.
    config.argon2_opslimit = 3;
    config.argon2_memlimit = 16 * 1024 * 1024;
    start(config);
    registerAccount("ann", "secret1");
    const std::string session = login("ann", "secret1");

    std::vector<Reply> orders = sendTogether(8, "/createOrder", order(session), newKey());
    ASSERT_EQ(orderList(session).size(), 1u);
    std::vector<Reply> accounts =
        sendTogether(8, "/register", account("race", "secret1"), newKey());
    for (const auto* replies : {&orders, &accounts}) {
        ASSERT_EQ(replies->front().body["code"], 200) << replies->front().text;
        for (const Reply& r : *replies) EXPECT_EQ(r.text, replies->front().text);
    }
    EXPECT_FALSE(login("race", "secret1").empty());
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM accounts WHERE name = 'race'"), 1);
}

// A resend while the first request is still hashing: it waits for the first reply, or, once
// its wait runs out, is told to try again; either way the request is carried out once.
TEST_F(IdempotencyTest, ResendDuringTheFirstRequestWaitsOrIsToldToRetry) {
    for (int64_t wait_ms : {10000, 0}) {
        SCOPED_TRACE(wait_ms);
        gameserver::ServerConfig config = cheapConfig();
        config.idempotency_wait_ms = wait_ms;
        config.argon2_opslimit = 6;
        config.argon2_memlimit = 64 * 1024 * 1024;
        config.hash_concurrency = 1;
        start(config);
        const std::string name = "slow" + std::to_string(wait_ms);
        const std::string key = newKey();
        auto repeat = newClient();
        ASSERT_EQ(postOn(*repeat, "/orderList", R"({"sessionId":""})").status, 200);

        std::future<Reply> first = std::async(
            std::launch::async, [&] { return send("/register", account(name, "secret1"), key); });
        while (pendingKeys() == 0) {
            ASSERT_NE(first.wait_for(1ms), std::future_status::ready)
                << "the first request ended before its claim was seen";
        }
        Reply during = postOn(*repeat, "/register", account(name, "secret1").dump(), keyed(key));
        Reply done = first.get();
        ASSERT_EQ(done.body["code"], 200) << done.text;
        if (wait_ms > 0) {
            EXPECT_EQ(during.text, done.text);
        } else {
            EXPECT_EQ(during.status, 409);
            EXPECT_EQ(during.body["code"], 409);
            EXPECT_FALSE(during.body.value("msg", std::string()).empty());
            EXPECT_EQ(
                postOn(*repeat, "/register", account(name, "secret1").dump(), keyed(key)).text,
                done.text);
        }
        EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM accounts WHERE name = '" + name + "'"), 1);
        EXPECT_EQ(pendingKeys(), 0);
        repeat.reset();
    }
}

// A day later a key is new again, and the records of expired keys are dropped.
TEST_F(IdempotencyTest, ExpiredKeyIsTreatedAsNew) {
    gameserver::ServerConfig config = cheapConfig();
    config.session_expiry_seconds = 7 * 86400;
    start(config);
    registerAccount("ann", "secret1");
    registerAccount("bob", "secret1");
    const std::string session = login("ann", "secret1");
    const std::string key = newKey();
    Reply first = send("/createOrder", order(session), key);
    ASSERT_EQ(first.body["code"], 200) << first.text;
    ASSERT_EQ(send("/login", account("bob", "secret1"), newKey()).body["code"], 200);

    advanceClock(24h - 1s);
    EXPECT_EQ(resend("/createOrder", order(session), key).text, first.text);
    EXPECT_EQ(orderList(session).size(), 1u);

    // Expired, and not yet swept away: the key's own record is taken over.
    advanceClock(2s);
    Reply later = resend("/createOrder", order(session), key);
    EXPECT_EQ(later.body["code"], 200) << later.text;
    EXPECT_NE(later.body["data"]["orderNo"], first.body["data"]["orderNo"]);
    EXPECT_EQ(orderList(session).size(), 2u);
    EXPECT_EQ(resend("/createOrder", order(session), key).text, later.text);

    // The next sweep drops bob's expired login record; the order's new one and this stay.
    advanceClock(2min);
    ASSERT_EQ(send("/login", account("bob", "secret1"), newKey()).body["code"], 200);
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM replies"), 2);
}

TEST_F(IdempotencyTest, BadKeyHeaderIsRefusedAndChangesNothing) {
    const std::string good = newKey();
    // (cpp-httplib drops a header with an empty value before the server sees it.)
    const httplib::Headers bad[] = {
        {{"Idempotency-Key", "short-key"}},
        {{"Idempotency-Key", std::string(129, 'k')}},
        {{"Idempotency-Key", good + " x"}},
        {{"Idempotency-Key", good + "\xc3\xa9"}},
        {{"Idempotency-Key", "\"" + good}},
        {{"Idempotency-Key", good}, {"Idempotency-Key", newKey()}},
    };
    for (const httplib::Headers& headers : bad) {
        Reply r = postRaw("/register", account("ann", "secret1").dump(), headers);
        EXPECT_EQ(r.status, 400) << headers.begin()->second;
        EXPECT_EQ(r.body["code"], 400) << r.text;
        EXPECT_NE(r.body.value("msg", std::string()).find("Idempotency-Key"), std::string::npos);
    }
    EXPECT_FALSE(server_->database().findAccount("ann"));
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM replies"), 0);

    // The quoted form of a structured-field string is the same key.
    Reply quoted =
        postRaw("/register", account("ann", "secret1").dump(), keyed("\"" + good + "\""));
    EXPECT_EQ(quoted.body["code"], 200) << quoted.text;
    EXPECT_EQ(resend("/register", account("ann", "secret1"), good).text, quoted.text);
}

TEST_F(IdempotencyTest, WithoutAKeyEveryRequestIsCarriedOut) {
    registerAccount("ann", "secret1");
    const std::string session = login("ann", "secret1");
    EXPECT_EQ(post("/createOrder", order(session)).body["code"], 200);
    EXPECT_EQ(post("/createOrder", order(session)).body["code"], 200);
    EXPECT_EQ(orderList(session).size(), 2u);
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM replies"), 0);
}

// An order list changes nothing: each poll is answered afresh, keyed or not.
TEST_F(IdempotencyTest, OrderListIsAnsweredAfresh) {
    registerAccount("ann", "secret1");
    const std::string session = login("ann", "secret1");
    const std::string key = newKey();
    json poll = {{"sessionId", session}};
    EXPECT_EQ(send("/orderList", poll, key).body["data"], json::array());
    createOrder(session);
    EXPECT_EQ(resend("/orderList", poll, key).body["data"].size(), 1u);
    EXPECT_EQ(sqlCount("SELECT COUNT(*) FROM replies"), 0);
}

// What is kept for a repeat holds no secret: neither the key, nor the session id of a kept
// login reply, nor the password; and it is still there after a restart.
TEST_F(IdempotencyTest, KeptRepliesHoldNoSecret) {
    registerAccount("ann", "pass-word-1");
    const std::string key = newKey();
    Reply first = send("/login", account("ann", "pass-word-1"), key);
    const std::string session = first.body["data"]["sessionId"];
    ASSERT_EQ(session.size(), 64u) << first.text;
    stop();
    std::string stored =
        fileBytes(data_dir_ / "gameserver.db") + fileBytes(data_dir_ / "gameserver.db-wal");
    for (const std::string& secret :
         {key, session, std::string("pass-word-1"), std::string("Login successful")})
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    EXPECT_EQ(fileBytes(dir_.path() / "access.log").find(key), std::string::npos);

    start(cheapConfig());
    EXPECT_EQ(resend("/login", account("ann", "pass-word-1"), key).text, first.text);
}

// A request that fails inside frees its key again: nothing was done, so a resend may try.
TEST(ReplyStore, FailedWorkFreesTheKey) {
    TempDir dir;
    gameserver::Database database(dir.path() / "replies.db");
    gameserver::ReplyStore store(database, gameserver::nowMs, 24h, 100ms);
    const std::string key = newKey();
    auto fails = []() -> gameserver::HttpReply { throw std::runtime_error("disk gone"); };
    EXPECT_THROW(store.run(key, "/register", "{}", fails), std::runtime_error);
    int runs = 0;
    auto works = [&] {
        ++runs;
        return gameserver::HttpReply{200, 200, "{\"code\":200}", false};
    };
    EXPECT_EQ(store.run(key, "/register", "{}", works).outcome,
              gameserver::ReplyStore::Outcome::kCarriedOut);
    gameserver::ReplyStore::Result again = store.run(key, "/register", "{}", works);
    EXPECT_EQ(again.outcome, gameserver::ReplyStore::Outcome::kReplayed);
    EXPECT_EQ(again.reply.body, "{\"code\":200}");
    EXPECT_EQ(runs, 1);
}

TEST(ReplyStore, KeysAreRandomIdsInCommonTextForms) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {"8e03978e-40d5-43e8-bc93-6894a57f9324", "8e03978e-40d5-43e8-bc93-6894a57f9324"},
        {"q83vEjRWeJq83vEjRWeJqw==", "q83vEjRWeJq83vEjRWeJqw=="},
        {" \"q83vEjRWeJq83vEjRWeJq_\"\t", "q83vEjRWeJq83vEjRWeJq_"},
        {std::string(128, 'k'), std::string(128, 'k')},
        {std::string(129, 'k'), std::nullopt},
        {std::string(21, 'k'), std::nullopt},
        {"", std::nullopt},
        {"\"\"", std::nullopt},
        {"0123456789abcdef0123456789abcdef, 0123456789abcdef0123456789abcdef", std::nullopt},
        {"0123456789abcdef\n0123456789abcdef", std::nullopt},
        {"0123456789abcdef\"0123456789abcdef", std::nullopt},
        {"0123456789abcdef;0123456789abcdef", std::nullopt},
    };
    for (const auto& [header, key] : cases)
        EXPECT_EQ(gameserver::ReplyStore::parseKey(header), key) << header;
}

}  // namespace
}  // namespace backend_test
