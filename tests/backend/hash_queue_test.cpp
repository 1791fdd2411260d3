// One server's password hashes: a few at once, a bounded queue behind them, and past it a quick,
// clear refusal that changes nothing and counts against no one.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/database.h"
#include "backend/game_api.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/server_config.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using gameserver::PasswordHasher;
using nlohmann::json;

// Until `hasher` has `n` callers waiting for a slot; false after a few seconds.
bool waitersReach(const PasswordHasher& hasher, std::size_t n) {
    for (int i = 0; i < 5000; ++i) {
        if (hasher.waiting() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

PasswordHasher cheapHasher(unsigned slots, std::size_t queue) {
    return PasswordHasher(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN, slots, queue);
}

TEST(PasswordHasher, WaitsInABoundedQueueAndThenRefuses) {
    PasswordHasher hasher = cheapHasher(1, 1);
    const std::string stored = hasher.hash("secret1");
    bool waited_ok = false;
    std::thread waiter;
    {
        PasswordHasher::Turn held(hasher);
        waiter = std::thread([&] { waited_ok = hasher.verify(stored, "secret1"); });
        ASSERT_TRUE(waitersReach(hasher, 1));
        EXPECT_THROW(hasher.hash("other1"), PasswordHasher::Busy);
        EXPECT_THROW(hasher.verifyNothing("other1"), PasswordHasher::Busy);
        EXPECT_EQ(hasher.waiting(), 1u);  // a refusal leaves no trace in the queue
    }
    waiter.join();
    EXPECT_TRUE(waited_ok);
    EXPECT_EQ(hasher.waiting(), 0u);
    EXPECT_TRUE(hasher.verify(stored, "secret1"));

    PasswordHasher no_queue = cheapHasher(2, 0);
    PasswordHasher::Turn first(no_queue);
    EXPECT_TRUE(no_queue.verify(stored, "secret1"));  // the second slot is free
    PasswordHasher::Turn second(no_queue);
    EXPECT_THROW(no_queue.verify(stored, "secret1"), PasswordHasher::Busy);
}

TEST(PasswordHasher, TheSettingsBoundItsQueueAndLeaveCoresToOthers) {
    gameserver::ServerConfig defaults = gameserver::ServerConfig::fromJson(json::object());
    EXPECT_EQ(defaults.hash_queue_limit, 64);
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    EXPECT_EQ(defaults.hashThreads(), std::max(cores / 2, 1u));
    EXPECT_EQ(gameserver::ServerConfig::fromJson({{"hash_queue_limit", 1}}).hash_queue_limit, 1);
    EXPECT_THROW(gameserver::ServerConfig::fromJson({{"hash_queue_limit", 0}}),
                 std::invalid_argument);
}

// The requests on a GameApi whose only hash slot the test holds.
class BusyHashesTest : public ::testing::Test {
  protected:
    BusyHashesTest() {
        config_.argon2_opslimit = crypto_pwhash_OPSLIMIT_MIN;
        config_.argon2_memlimit = crypto_pwhash_MEMLIMIT_MIN;
        // Two registrations from the test's address: a busy refusal counted as one would show.
        config_.register_address_limit = 2;
        database_ = std::make_unique<gameserver::Database>(dir_.path() / "server.db");
        api_ = std::make_unique<gameserver::GameApi>(config_, *database_, hasher_, throttle_,
                                                     "https://127.0.0.1:8443");
        EXPECT_EQ(code(serve("/register", login("secret1"))), 200);
    }

    static std::string login(const std::string& password, const std::string& name = "ann") {
        return json{{"gameType", "QX"}, {"userName", name}, {"password", password}}.dump();
    }
    gameserver::HttpReply serve(const std::string& path, const std::string& body,
                                const std::optional<std::string>& key = std::nullopt) {
        return api_->serve(path, {key}, body, "198.51.100.7");
    }
    static int code(const gameserver::HttpReply& reply) {
        return json::parse(reply.body).value("code", 0);
    }

    TempDir dir_;
    gameserver::ServerConfig config_;
    std::unique_ptr<gameserver::Database> database_;
    PasswordHasher hasher_ = cheapHasher(1, 0);
    // One failure allowed per name from an address: a busy refusal counted as one would show.
    gameserver::LoginThrottle throttle_{
        gameserver::ThrottleLimits{std::chrono::seconds(900), 1, 100, 50, 8}};
    std::unique_ptr<gameserver::GameApi> api_;
};

TEST_F(BusyHashesTest, ABusyRefusalIsClearAndChangesNothing) {
    const std::string key = "busy-hash-key-0123456789abcdef";
    const json change = {{"gameType", "QX"},
                         {"userName", "ann"},
                         {"oldPassword", "secret1"},
                         {"newPassword", "newpass1"}};
    {
        PasswordHasher::Turn held(hasher_);
        for (const auto& [path, body] :
             {std::pair{"/login", login("wrong!")}, std::pair{"/login", login("secret1")},
              std::pair{"/changePassword", change.dump()},
              std::pair{"/register", login("secret2", "bob")}}) {
            gameserver::HttpReply reply = serve(path, body);
            EXPECT_EQ(reply.status, 200) << path;  // so that the game shows "msg"
            EXPECT_EQ(code(reply), 503) << path;
            EXPECT_EQ(reply.retry_after, 5) << path;
            EXPECT_EQ(json::parse(reply.body).value("msg", ""),
                      "The server is busy, please try again in 5 seconds");
        }
        EXPECT_EQ(code(serve("/login", login("secret1"), key)), 503);
    }
    // The wrong guess refused as busy did not use the one failure the name has here.
    EXPECT_EQ(code(serve("/login", login("wrong!"))), 401);
    EXPECT_EQ(code(serve("/login", login("wrong!"))), 429);
    // The keyed request was not kept: its retry with the key is carried out (from another
    // address, as this one is now throttled).
    gameserver::HttpReply retry = api_->serve("/login", {key}, login("secret1"), "198.51.100.8");
    EXPECT_EQ(code(retry), 200) << retry.body;
    EXPECT_FALSE(database_->findAccount("bob"));
    // The busy registration left the address its second one.
    EXPECT_EQ(code(serve("/register", login("secret2", "bob"))), 200);
    EXPECT_EQ(code(serve("/register", login("secret2", "cat"))), 429);
}

}  // namespace
}  // namespace backend_test
