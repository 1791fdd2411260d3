// The server under attack from many loopback addresses (127.0.0.2 and up, each a client of its
// own): one address flooding the password hashes, many slow clients filling the connections.
// Each case is bounded in time; what it checks is who is served, never how fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/raw_client.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string from(int host) { return "127.0.0." + std::to_string(host); }

std::string request(const std::string& path, const json& body, const std::string& headers = "") {
    const std::string text = body.dump();
    return "POST /gameapi" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

json credentials(const std::string& name) {
    return {{"gameType", "QX"}, {"userName", name}, {"password", "secret-" + name}};
}

// One connection from one address, sending requests in turn.
class Client {
  public:
    Client(int port, const std::string& address) : raw_(port, address) { ok_ = raw_.handshake(); }
    bool ok() const { return ok_; }
    // The reply's envelope; null when none came.
    // With `device_token`, as a device that signed in before.
    json post(const std::string& path, const json& body, const std::string& device_token = "") {
        const std::string headers =
            device_token.empty() ? "" : "X-Device-Token: " + device_token + "\r\n";
        if (!ok_ || !raw_.send(request(path, body, headers))) return nullptr;
        return json::parse(bodyOf(raw_.reply()), nullptr, false);
    }
    RawClient& raw() { return raw_; }

  private:
    RawClient raw_;
    bool ok_ = false;
};

class AbuseTest : public ServerTest {
  protected:
    void SetUp() override {}

    // Hashes that take some milliseconds, two at a time, and a short hash queue: a flood of one
    // address fills it at once unless its share is bounded.
    static gameserver::ServerConfig slowHashes() {
        gameserver::ServerConfig config = cheapConfig();
        config.argon2_opslimit = 3;
        config.argon2_memlimit = 16 * 1024 * 1024;
        config.hash_concurrency = 2;
        config.hash_queue_limit = 8;
        config.hash_share_per_address = 0;  // the shipped share
        return config;
    }
};

TEST_F(AbuseTest, AnAddressFloodingTheHashesLeavesTheOthersServed) {
    start(slowHashes());
    const int flooder_accounts = 5, players = 20;
    for (int i = 0; i < flooder_accounts + players; ++i) {
        const std::string name = (i < flooder_accounts ? "flood" : "player") + std::to_string(i);
        registerAccount(name, "secret-" + name);
    }
    // 30 connections from 127.0.0.2 cycle correct logins of its own accounts until told to stop.
    std::atomic<bool> flooding{true};
    std::atomic<int> flood_ok{0}, flood_refused{0}, flood_other{0};
    std::vector<std::thread> flood;
    for (int c = 0; c < 30; ++c)
        flood.emplace_back([&, c] {
            Client client(server_->port(), from(2));
            for (int i = 0; flooding && client.ok(); ++i) {
                json reply = client.post(
                    "/login", credentials("flood" + std::to_string((c + i) % flooder_accounts)));
                if (!reply.is_object()) break;
                if (reply["code"] == 200) {
                    ++flood_ok;
                } else if (reply["code"] == 429) {
                    ++flood_refused;
                    EXPECT_EQ(reply["msg"],
                              "Too many sign-ins from your network at once, please try again in "
                              "5 seconds");
                } else {
                    ++flood_other;
                }
            }
        });
    std::this_thread::sleep_for(300ms);  // the flood has filled whatever it can

    // Meanwhile each player signs in once from an address of its own, at a rate the two hash
    // slots serve several times over on this machine as it is now: one a hash's time apart on
    // the busy server (each player's turn comes after at most one of the flooder's jobs per
    // slot), and at least 50 ms apart.
    const auto hashStarted = std::chrono::steady_clock::now();
    {
        Client probe(server_->port(), from(9));
        ASSERT_EQ(probe.post("/login", credentials("player" + std::to_string(flooder_accounts)))
                      .value("code", 0),
                  200);
    }
    const auto spacing = std::max<std::chrono::steady_clock::duration>(
        50ms, std::chrono::steady_clock::now() - hashStarted);
    std::vector<int> codes(players, 0);
    std::vector<std::thread> logins;
    for (int i = 0; i < players; ++i)
        logins.emplace_back([&, i] {
            std::this_thread::sleep_for(i * spacing);
            Client client(server_->port(), from(10 + i));
            json reply =
                client.post("/login", credentials("player" + std::to_string(flooder_accounts + i)));
            codes[i] = reply.is_object() ? reply.value("code", 0) : -1;
        });
    for (auto& t : logins) t.join();
    flooding = false;
    for (auto& t : flood) t.join();

    for (int i = 0; i < players; ++i) EXPECT_EQ(codes[i], 200) << "player " << i;
    EXPECT_GT(flood_ok, 0);     // the flooder is served too, at its share
    EXPECT_EQ(flood_other, 0);  // and never told anything but to wait
    (void)flood_refused;        // whether its line filled depends on the machine's speed
}

// Many correct sign-ins of one account at once from one address wait their turn: none is told
// of failed attempts, and any the server sheds are told it is busy and when to retry.
TEST_F(AbuseTest, SimultaneousLoginsFromOneAddressAreNeverToldOfFailures) {
    gameserver::ServerConfig config = slowHashes();
    config.hash_queue_limit = 64;
    start(config);
    registerAccount("ann", "secret-ann");
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 60; ++i)
        clients.push_back(std::make_unique<Client>(server_->port(), from(3)));
    std::vector<json> replies(clients.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back(
            [&, i] { replies[i] = clients[i]->post("/login", credentials("ann")); });
    for (auto& t : threads) t.join();
    int ok = 0;
    for (const json& reply : replies) {
        ASSERT_TRUE(reply.is_object());
        if (reply["code"] == 200) {
            ++ok;
            continue;
        }
        const std::string msg = reply.value("msg", "");
        EXPECT_EQ(msg.find("failed"), std::string::npos) << msg;
        EXPECT_NE(msg.find("try again in"), std::string::npos) << msg;
    }
    EXPECT_GE(ok, 1);
}

// The device-token lockout exemption: guesses spread over many addresses, or sent from the
// owner's own network (a carrier NAT), lock strangers out; a device the owner signed in on
// before still signs in, and is held to an allowance of its own.
class DeviceTokenTest : public AbuseTest {
  protected:
    void SetUp() override {
        gameserver::ServerConfig config = cheapConfig();
        config.throttle_account_failures = 5;         // per name from one address
        config.throttle_account_total_failures = 20;  // per name from everywhere
        config.throttle_address_failures = 10;        // per address over all names
        start(config);
        registerAccount("ann", "secret-ann");
        registerAccount("bob", "secret-bob");
    }

    json login(int host, const std::string& password, const std::string& token = "",
               const std::string& name = "ann") {
        Client client(server_->port(), from(host));
        json body = credentials(name);
        body["password"] = password;
        return client.post("/login", body, token);
    }
    int code(int host, const std::string& password, const std::string& token = "",
             const std::string& name = "ann") {
        json reply = login(host, password, token, name);
        return reply.is_object() ? reply.value("code", 0) : 0;
    }
    // A device of the owner signs in on 127.0.0.`host` and keeps its token.
    std::string device(int host) {
        json reply = login(host, "secret-ann");
        EXPECT_EQ(reply.value("code", 0), 200) << reply;
        EXPECT_TRUE(reply["data"]["deviceToken"].is_string()) << reply;
        return reply["data"].value("deviceToken", "");
    }
};

TEST_F(DeviceTokenTest, StrangersCannotLockTheOwnersDeviceOut) {
    const std::string phone = device(2);
    // A login with the token keeps it: no new one.
    EXPECT_FALSE(login(2, "secret-ann", phone)["data"].contains("deviceToken"));

    // 30 addresses guess at ann until the name is held from everywhere.
    for (int host = 10; host < 40; ++host)
        for (int i = 0; i < 5; ++i) code(host, "wrong-" + std::to_string(i));
    EXPECT_EQ(code(3, "secret-ann"), 429);  // a device without a token is held
    EXPECT_EQ(code(2, "secret-ann", phone), 200);
    EXPECT_EQ(code(50, "secret-ann", phone), 200);  // from any network

    // Guesses from the owner's own network (one NAT address, many names) hold that address.
    for (int i = 0; i < 10; ++i) code(60, "wrong", "", "bob");
    EXPECT_EQ(code(60, "secret-bob", "", "bob"), 429);
    EXPECT_EQ(code(60, "secret-ann", phone), 200);
    // A token of another account, or a made-up one, is no exemption.
    EXPECT_EQ(code(60, "secret-bob", phone, "bob"), 429);
    EXPECT_EQ(code(3, "secret-ann", std::string(43, 'A')), 429);
}

TEST_F(DeviceTokenTest, ATokenIsHeldToAnAllowanceOfItsOwn) {
    const std::string phone = device(2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(code(2, "wrong", phone), 401);
    EXPECT_EQ(code(2, "secret-ann", phone), 429);
    EXPECT_EQ(code(3, "secret-ann"), 200);  // its guesses did not hold the others
}

TEST_F(DeviceTokenTest, APasswordChangeEndsTheOtherDevicesTokens) {
    const std::string phone = device(2), tablet = device(3);
    Client client(server_->port(), from(2));
    json change = {{"gameType", "QX"},
                   {"userName", "ann"},
                   {"oldPassword", "secret-ann"},
                   {"newPassword", "secret-new"}};
    ASSERT_EQ(client.post("/changePassword", change, phone).value("code", 0), 200);
    for (int host = 10; host < 40; ++host)
        for (int i = 0; i < 5; ++i) code(host, "wrong-" + std::to_string(i));
    EXPECT_EQ(code(2, "secret-new", phone), 200);
    EXPECT_EQ(code(3, "secret-new", tablet), 429);
}

// Slow clients from many addresses fill every connection; a newcomer still signs in, and the
// connections that waited longest for a whole request are the ones closed for it.
TEST_F(AbuseTest, SlowClientsAreShedForANewcomer) {
    gameserver::ServerConfig config = cheapConfig();
    config.max_connections = 20;
    config.header_timeout_seconds = 60;
    config.keep_alive_seconds = 60;
    start(config);
    registerAccount("ann", "secret-ann");
    client_.reset();  // the fixture's own connection would count

    // 19 slow clients from 127.0.0.2 to 127.0.0.5, each with half a header sent, then a player
    // who polled just now.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 19; ++i) {
        slow.push_back(std::make_unique<RawClient>(server_->port(), from(2 + i % 4)));
        ASSERT_TRUE(slow.back()->handshake());
        ASSERT_TRUE(slow.back()->send("POST /gameapi/orderList HTTP/1.1\r\nHost: 127."));
    }
    std::this_thread::sleep_for(1200ms);  // they are slow by now
    Client player(server_->port(), from(6));
    ASSERT_TRUE(player.ok());
    ASSERT_EQ(player.post("/orderList", {{"sessionId", ""}}).value("code", 0), 401);

    // Every connection is taken; three newcomers sign in, each from an address of its own, and
    // stay.
    std::vector<std::unique_ptr<Client>> newcomers;
    for (int i = 0; i < 3; ++i) {
        newcomers.push_back(std::make_unique<Client>(server_->port(), from(7 + i)));
        ASSERT_TRUE(newcomers.back()->ok());
        EXPECT_EQ(newcomers.back()->post("/login", credentials("ann")).value("code", 0), 200) << i;
    }
    // The oldest slow clients made the room; the player who had just been served still is.
    int closed = 0;
    for (auto& c : slow) closed += c->closedWithin(200ms) ? 1 : 0;
    EXPECT_EQ(closed, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(slow[i]->closed()) << i;
    EXPECT_EQ(player.post("/orderList", {{"sessionId", ""}}).value("code", 0), 401);
}

}  // namespace
}  // namespace backend_test
