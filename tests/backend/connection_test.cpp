// Bounds on every connection: deadlines for a request's header and for idle connections, caps
// of open connections per address and in all, and many players connected at once without one
// thread each.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "backend/raw_client.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kPoll = R"({"sessionId":""})";

std::string pollRequest(const std::string& extra_headers = "") {
    return "POST /gameapi/orderList HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           std::to_string(kPoll.size()) + "\r\n" + extra_headers + "\r\n" + kPoll;
}

class ConnectionTest : public ServerTest {
  protected:
    std::unique_ptr<RawClient> tlsClient() {
        auto c = std::make_unique<RawClient>(server_->port());
        EXPECT_TRUE(c->handshake());
        return c;
    }
};

TEST_F(ConnectionTest, HeaderSentByTheByteIsCutAtItsDeadline) {
    gameserver::ServerConfig config = cheapConfig();
    config.header_timeout_seconds = 1;
    config.keep_alive_seconds = 30;
    start(config);
    auto slow = tlsClient();
    const std::string request = pollRequest();
    bool cut = false;
    // One byte every 200 ms would take far longer than the deadline to finish the header.
    for (std::size_t i = 0; i < request.size() && !cut; ++i) {
        if (!slow->send(request.substr(i, 1))) break;
        cut = slow->closedWithin(200ms);
    }
    EXPECT_TRUE(cut || slow->closed());

    RawClient silent(server_->port());  // never even starts its handshake
    EXPECT_TRUE(silent.closedWithin(5s));
}

// The deadlines bound the client's steps, not the server's: a login that waits its turn for a
// hash longer than the body's deadline is still answered.
TEST_F(ConnectionTest, ARequestCarriedOutPastTheBodyDeadlineIsStillAnswered) {
    gameserver::ServerConfig config = cheapConfig();
    config.argon2_opslimit = gameserver::ServerConfig().argon2_opslimit;  // the shipped cost
    config.argon2_memlimit = gameserver::ServerConfig().argon2_memlimit;
    config.hash_concurrency = 1;
    config.body_timeout_seconds = 1;
    start(config);
    registerAccount("ann", "secret1");
    // Well over a second of hashes one at a time even on a fast core (a shipped-cost hash takes
    // 40 ms or more), and within the hash queue's limit. A count scaled from one timed hash
    // fell short when the machine was busy just then and idle after.
    const int count = 60;
    const std::string body = R"({"gameType":"QX","userName":"ann","password":"secret1"})";
    std::vector<std::unique_ptr<RawClient>> logins;
    for (int i = 0; i < count; ++i) {
        logins.push_back(tlsClient());
        ASSERT_TRUE(logins.back()->send(
            "POST /gameapi/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body));
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : logins) {
        const std::string reply = c->reply(60s);
        EXPECT_EQ(json::parse(bodyOf(reply), nullptr, false).value("code", 0), 200) << reply;
    }
    // One hash at a time: the last ones waited past the deadline.
    EXPECT_GT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(ConnectionTest, IdleConnectionIsClosedAfterTheKeepAliveTime) {
    gameserver::ServerConfig config = cheapConfig();
    config.keep_alive_seconds = 1;
    start(config);
    auto c = tlsClient();
    ASSERT_TRUE(c->send(pollRequest()));
    EXPECT_EQ(statusOf(c->reply()), 200);
    EXPECT_TRUE(c->closedWithin(5s));
}

TEST_F(ConnectionTest, SlowClientsDoNotHoldUpOthers) {
    gameserver::ServerConfig config = cheapConfig();
    config.worker_threads = 2;
    config.header_timeout_seconds = 30;
    start(config);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(tlsClient());
        slow.back()->send("POST /gameapi/login HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    // Well before the slow ones' deadline.
    client().set_read_timeout(5, 0);
    registerAccount("ann", "secret1");
    EXPECT_FALSE(login("ann", "secret1").empty());
}

TEST_F(ConnectionTest, ManyPlayersStayConnectedAtOnce) {
    gameserver::ServerConfig config = cheapConfig();
    config.worker_threads = 2;
    config.keep_alive_seconds = 60;
    config.connections_per_address = 1000;
    start(config);
    client_.reset();
    std::vector<std::unique_ptr<RawClient>> players;
    for (int i = 0; i < 300; ++i) {
        players.push_back(tlsClient());
        ASSERT_TRUE(players.back()->send(pollRequest())) << i;
        ASSERT_EQ(statusOf(players.back()->reply()), 200) << i;
    }
    EXPECT_EQ(server_->openConnections(), 300u);
    for (auto& p : players) {
        ASSERT_TRUE(p->send(pollRequest()));
        EXPECT_EQ(statusOf(p->reply()), 200);
    }
}

TEST_F(ConnectionTest, OneAddressHoldsOnlyItsShareOfConnections) {
    gameserver::ServerConfig config = cheapConfig();
    config.connections_per_address = 3;
    start(config);
    client_.reset();  // the fixture's client would take one of the three
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) held.push_back(tlsClient());
    RawClient extra(server_->port());
    EXPECT_FALSE(extra.handshake() && extra.send(pollRequest()) && statusOf(extra.reply()) != 0);

    held.pop_back();
    bool served = false;  // the server sees the close shortly after
    for (int i = 0; i < 50 && !served; ++i) {
        RawClient again(server_->port());
        served = again.handshake() && again.send(pollRequest()) && statusOf(again.reply()) == 200;
        if (!served) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(served);
}

TEST_F(ConnectionTest, NewcomerPastTheTotalCapIsToldTheServerIsBusy) {
    gameserver::ServerConfig config = cheapConfig();
    config.max_connections = 2;
    start(config);
    client_.reset();
    auto first = tlsClient();
    auto second = tlsClient();
    ASSERT_TRUE(second->send(pollRequest()));
    ASSERT_EQ(statusOf(second->reply()), 200);

    auto third = tlsClient();
    ASSERT_TRUE(third->send(pollRequest()));
    std::string reply = third->reply();
    // The game shows "msg" only with HTTP 200; other clients read Retry-After.
    EXPECT_EQ(statusOf(reply), 200) << reply;
    EXPECT_NE(reply.find("\r\nRetry-After: 5\r\n"), std::string::npos) << reply;
    json body = json::parse(bodyOf(reply), nullptr, false);
    EXPECT_EQ(body["code"], 503);
    EXPECT_EQ(body["msg"], "The server is busy, please try again in 5 seconds");
    EXPECT_TRUE(third->closedWithin(5s));
    ASSERT_TRUE(second->send(pollRequest()));  // those inside are still served
    EXPECT_EQ(statusOf(second->reply()), 200);
}

}  // namespace
}  // namespace backend_test
