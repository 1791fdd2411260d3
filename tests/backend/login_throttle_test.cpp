// Password guessing is throttled per account name and per client address, known names and
// unknown ones alike, and the allowance comes back when its window ends.
#include "backend/login_throttle.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backend/database.h"
#include "backend/db_failure_store.h"
#include "backend/server_fixture.h"
#include "support/case_name.h"

namespace backend_test {
namespace {

using nlohmann::json;
using test_support::PrintTo;

json credentials(const std::string& name, const std::string& password) {
    return {{"gameType", "QX"}, {"userName", name}, {"password", password}};
}

class LoginThrottleTest : public ServerTest {
  protected:
    void SetUp() override {
        gameserver::ServerConfig config = cheapConfig();
        config.throttle_window_seconds = 1;
        config.throttle_account_failures = 3;
        config.throttle_address_failures = 5;
        start(config);
        registerAccount("ann", "secret1");
        registerAccount("bob", "secret2");
    }

    int loginCode(const std::string& name, const std::string& password) {
        return post("/login", {{"gameType", "QX"}, {"userName", name}, {"password", password}})
            .body["code"];
    }

    // A cost at which checks overlap: each hash takes some milliseconds, two at a time.
    static gameserver::ServerConfig slowChecks() {
        gameserver::ServerConfig config = cheapConfig();
        config.throttle_window_seconds = 60;
        config.throttle_account_failures = 3;
        config.throttle_address_failures = 5;
        config.argon2_opslimit = 3;
        config.argon2_memlimit = 16 * 1024 * 1024;
        config.hash_concurrency = 2;
        return config;
    }

    // `n` requests sent at once, each on a warm connection of its own; their "code"s.
    std::vector<int> together(int n, const std::string& path,
                              const std::function<json(int)>& body) {
        std::vector<std::unique_ptr<httplib::SSLClient>> clients;
        for (int i = 0; i < n; ++i) {
            clients.push_back(newClient());
            postOn(*clients.back(), "/orderList", R"({"sessionId":""})");
        }
        std::vector<int> codes(n);
        std::latch go(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                go.arrive_and_wait();
                codes[i] = postOn(*clients[i], path, body(i).dump()).body.value("code", 0);
            });
        for (auto& t : threads) t.join();
        return codes;
    }
    static int count(const std::vector<int>& codes, int code) {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
};

TEST_F(LoginThrottleTest, CorrectLoginsAtOnceAreNeverRefused) {
    start(slowChecks());
    std::vector<int> codes =
        together(60, "/login", [](int) { return credentials("ann", "secret1"); });
    EXPECT_EQ(count(codes, 200), 60);
}

TEST_F(LoginThrottleTest, GuessesAtOnceStopAtTheLimit) {
    start(slowChecks());
    std::vector<int> codes = together(
        20, "/login", [](int i) { return credentials("ann", "guess" + std::to_string(i)); });
    EXPECT_EQ(count(codes, 401), 3);  // never more failures than the allowance
    EXPECT_EQ(count(codes, 429), 17);
    Reply held = post("/login", credentials("ann", "secret1"));
    EXPECT_EQ(held.body["code"], 429);
    EXPECT_EQ(held.body["msg"], "Too many failed attempts, please try again in 60 seconds");
}

TEST_F(LoginThrottleTest, ChecksWaitingForTheirTurnAreBounded) {
    gameserver::ServerConfig config = slowChecks();
    config.throttle_waiting_checks = 1;
    config.hash_concurrency = 8;  // threads enough that more than one check waits
    start(config);
    std::vector<int> codes =
        together(20, "/login", [](int) { return credentials("ann", "secret1"); });
    EXPECT_GE(count(codes, 200), 3);
    // Told the server is busy, never that attempts failed.
    EXPECT_GE(count(codes, 503), 1);
    EXPECT_EQ(count(codes, 200) + count(codes, 503), 20);
    EXPECT_EQ(loginCode("ann", "secret1"), 200);  // refusals of a full queue are no failures
}

TEST_F(LoginThrottleTest, RegistrationsPerAddressAreThrottled) {
    gameserver::ServerConfig config = cheapConfig();
    config.register_window_seconds = 1;
    config.register_address_limit = 3;
    start(config);
    for (const char* name : {"cat", "dan", "eve"}) registerAccount(name, "secret1");
    Reply held = post("/register", credentials("fay", "secret1"));
    EXPECT_EQ(held.body["code"], 429);
    EXPECT_EQ(held.body["msg"],
              "Too many accounts were registered from this network, please try again in 1 second");
    EXPECT_FALSE(server_->database().findAccount("fay"));
    EXPECT_EQ(loginCode("cat", "secret1"), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    registerAccount("fay", "secret1");
}

TEST_F(LoginThrottleTest, LoginsAreNotStarvedByRegistrations) {
    gameserver::ServerConfig config = slowChecks();
    config.argon2_opslimit = 4;
    config.argon2_memlimit = 32 * 1024 * 1024;
    start(config);
    registerAccount("gus", "secret1");
    constexpr int kFlood = 16;
    std::atomic<int> registered{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < kFlood; ++i)
        flood.emplace_back([&, i] {
            auto c = newClient();
            postOn(*c, "/register", credentials("flood" + std::to_string(i), "secret1").dump());
            ++registered;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the flood is queued
    EXPECT_EQ(loginCode("gus", "secret1"), 200);
    EXPECT_LT(registered.load(), kFlood) << "the login waited for the whole flood";
    for (auto& t : flood) t.join();
}

TEST_F(LoginThrottleTest, AccountIsHeldAfterItsFailuresUntilTheWindowEnds) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("ann", "guess" + std::to_string(i)), 401);
    Reply held = post("/login", {{"gameType", "QX"}, {"userName", "ANN"}, {"password", "secret1"}});
    EXPECT_EQ(held.body["code"], 429);
    EXPECT_FALSE(held.body.value("msg", std::string()).empty());
    EXPECT_EQ(loginCode("bob", "secret2"), 200);  // the address still has allowance

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(loginCode("ann", "secret1"), 200);
}

TEST_F(LoginThrottleTest, UnknownNamesAreHeldLikeKnownOnes) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("ghost", "guess"), 401);
    EXPECT_EQ(loginCode("ghost", "guess"), 429);
}

TEST_F(LoginThrottleTest, AddressIsHeldAfterFailuresAcrossNames) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loginCode("name" + std::to_string(i), "guess"), 401);
    EXPECT_EQ(loginCode("fresh-name", "guess"), 429);
    EXPECT_EQ(loginCode("ann", "secret1"), 429);
}

TEST_F(LoginThrottleTest, GoodLoginsDoNotUseUpTheAddress) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(loginCode("ann", "secret1"), 200);
    EXPECT_EQ(loginCode("bob", "secret2"), 200);
}

TEST_F(LoginThrottleTest, WrongOldPasswordsCountAsFailures) {
    json change = {{"gameType", "QX"},
                   {"userName", "ann"},
                   {"oldPassword", "guess"},
                   {"newPassword", "newpass1"}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/changePassword", change).body["code"], 401);
    change["oldPassword"] = "secret1";
    EXPECT_EQ(post("/changePassword", change).body["code"], 429);
    EXPECT_EQ(loginCode("ann", "secret1"), 429);
}

// Runs statements on the server's SQLite file directly; the first value of the last one.
std::string onFile(const std::filesystem::path& file, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string value;
    for (const std::string& sql : statements) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        value.clear();
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(LoginThrottleTest, FailuresOutliveARestartAndKeepNoNameInTheClear) {
    gameserver::ServerConfig config = cheapConfig();
    config.throttle_window_seconds = 60;
    config.throttle_account_failures = 3;
    start(config);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("mallory-x", "guess"), 401);
    start(config);
    EXPECT_EQ(loginCode("mallory-x", "guess"), 429);
    const std::filesystem::path file = data_dir_ / "gameserver.db";
    stop();
    // The registrations from here and three counters of the guesses (the name from here, the
    // name, the address), each under a digest.
    EXPECT_EQ(onFile(file, {"SELECT COUNT(*) FROM throttle_windows"}), "4");
    EXPECT_EQ(onFile(file, {"SELECT COUNT(*) FROM throttle_windows WHERE length(counter) <> 32 "
                            "OR instr(counter, CAST('mallory' AS BLOB)) > 0 "
                            "OR instr(counter, CAST('127.0' AS BLOB)) > 0"}),
              "0");
}

TEST_F(LoginThrottleTest, FileOfThePreviousVersionGetsTheCounters) {
    const std::filesystem::path file = data_dir_ / "gameserver.db";
    stop();
    // Version 4, the last without the counters' table (nor the name keys that came after it).
    onFile(file, {"DROP INDEX accounts_by_skeleton", "ALTER TABLE accounts DROP COLUMN skeleton",
                  "DROP TABLE device_tokens", "DROP TABLE devices",
                  "ALTER TABLE orders DROP COLUMN device_id", "DROP INDEX accounts_by_name_key",
                  "ALTER TABLE accounts DROP COLUMN name_key", "DROP TABLE throttle_windows",
                  "PRAGMA user_version = 4"});
    start([] {
        gameserver::ServerConfig config = cheapConfig();
        config.throttle_window_seconds = 60;
        config.throttle_account_failures = 3;
        return config;
    }());
    EXPECT_EQ(onFile(file, {"PRAGMA user_version"}),
              std::to_string(gameserver::Database::latestSchemaVersion()));
    EXPECT_EQ(loginCode("ann", "secret1"), 200);  // the accounts came through
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("ann", "guess"), 401);
    EXPECT_EQ(loginCode("ann", "secret1"), 429);
}

// The throttle on its own, with a clock the test moves and addresses that are only names.
class ThrottleClock : public ::testing::Test {
  protected:
    static gameserver::ThrottleLimits limits() {
        gameserver::ThrottleLimits l;
        l.window = std::chrono::seconds(60);
        l.pair_failures = 3;
        l.account_failures = 5;
        l.address_failures = 50;
        return l;
    }
    gameserver::WallClock clock() {
        return [this] { return now_ms_.load(); };
    }
    // A check that fails; false when the throttle refused to start it.
    static bool fail(gameserver::LoginThrottle& t, const std::string& name,
                     const std::string& from) {
        auto check = t.startCheck(name, from);
        if (check) check->failed();
        return check.has_value();
    }
    static bool allowed(gameserver::LoginThrottle& t, const std::string& name,
                        const std::string& from) {
        return t.startCheck(name, from).has_value();  // abandoned: counts as nothing
    }
    std::atomic<int64_t> now_ms_{1'000'000};
    TempDir dir_;
};

struct StoreCase {
    const char* name;
    bool in_database;
};

// Every behaviour of the counters, in the throttle's memory and in a database file alike.
class ThrottleCounters : public ThrottleClock, public ::testing::WithParamInterface<StoreCase> {
  protected:
    std::unique_ptr<gameserver::FailureStore> store() {
        if (!GetParam().in_database) return nullptr;  // the throttle keeps its own, in memory
        database_ = std::make_unique<gameserver::Database>(dir_.path() / "throttle.db");
        return std::make_unique<gameserver::DatabaseFailureStore>(
            *database_, std::chrono::milliseconds(limits().window));
    }
    std::unique_ptr<gameserver::Database> database_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ThrottleCounters,
                         ::testing::Values(StoreCase{"Memory", false}, StoreCase{"Database", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ThrottleCounters, GuessesFromOneAddressDoNotHoldTheOwnerElsewhere) {
    gameserver::LoginThrottle t(limits(), store(), clock());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fail(t, "ann", "203.0.113.9"));
    EXPECT_FALSE(allowed(t, "ann", "203.0.113.9"));
    EXPECT_FALSE(allowed(t, "ANN", "203.0.113.9"));
    EXPECT_TRUE(allowed(t, "ann", "198.51.100.4"));  // the owner at home
    EXPECT_TRUE(allowed(t, "bob", "203.0.113.9"));
}

TEST_P(ThrottleCounters, GuessesSpreadOverAddressesStopAtTheAccountBound) {
    gameserver::LoginThrottle t(limits(), store(), clock());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(fail(t, "ann", "10.0.0." + std::to_string(i)));
    EXPECT_FALSE(allowed(t, "ann", "10.0.0.99"));
    EXPECT_TRUE(allowed(t, "bob", "10.0.0.99"));
    now_ms_ += 60'000;  // the window ends
    EXPECT_TRUE(allowed(t, "ann", "10.0.0.99"));
    EXPECT_TRUE(allowed(t, "ann", "10.0.0.0"));
    // A window that ended starts afresh with the next failure, from one.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(fail(t, "ann", "10.0.0.0"));
    EXPECT_TRUE(allowed(t, "ann", "10.0.0.0"));
    EXPECT_TRUE(fail(t, "ann", "10.0.0.0"));
    EXPECT_FALSE(allowed(t, "ann", "10.0.0.0"));
}

TEST_P(ThrottleCounters, AGoodCheckClearsOnlyItsOwnAddress) {
    gameserver::LoginThrottle t(limits(), store(), clock());
    EXPECT_TRUE(fail(t, "ann", "a"));
    EXPECT_TRUE(fail(t, "ann", "a"));
    t.startCheck("ann", "a")->succeeded();
    EXPECT_TRUE(fail(t, "ann", "a"));
    EXPECT_TRUE(fail(t, "ann", "a"));  // two cleared: the address may fail again
    EXPECT_TRUE(fail(t, "ann", "b"));  // five in all: the account bound was not cleared
    EXPECT_FALSE(allowed(t, "ann", "c"));
}

// A store that throttles of several servers share, as a database table would be.
class SharedStore : public gameserver::FailureStore {
  public:
    explicit SharedStore(gameserver::FailureStore& store) : store_(store) {}
    gameserver::FailureCounts failures(const gameserver::ThrottleKeys& k, int64_t now) override {
        std::lock_guard lock(mutex_);
        return store_.failures(k, now);
    }
    void addFailure(const gameserver::ThrottleKeys& k, int64_t now) override {
        std::lock_guard lock(mutex_);
        store_.addFailure(k, now);
    }
    void clearPair(const gameserver::ThrottleKeys& k) override {
        std::lock_guard lock(mutex_);
        store_.clearPair(k);
    }

  private:
    static inline std::mutex mutex_;
    gameserver::FailureStore& store_;
};

using SharedThrottle = ThrottleClock;

// A store whose writes fail, as a database that went away does.
class FailingStore : public gameserver::FailureStore {
  public:
    gameserver::FailureCounts failures(const gameserver::ThrottleKeys&, int64_t) override {
        return {};
    }
    void addFailure(const gameserver::ThrottleKeys&, int64_t) override {
        throw std::runtime_error("database gone");
    }
    void clearPair(const gameserver::ThrottleKeys&) override {
        throw std::runtime_error("database gone");
    }
};

TEST_F(SharedThrottle, AStoreThatFailsEndsEachCheckOnce) {
    gameserver::ThrottleLimits l = limits();
    l.waiting_checks = 0;  // a check that would wait is refused at once
    gameserver::LoginThrottle t(l, std::make_unique<FailingStore>(), clock());
    EXPECT_THROW(t.startCheck("ann", "a")->failed(), std::runtime_error);
    EXPECT_THROW(t.startCheck("ann", "a")->succeeded(), std::runtime_error);
    // Still three at once and no more: the failed ends freed their places once each.
    std::vector<gameserver::LoginThrottle::Check> running;
    for (int i = 0; i < 3; ++i) {
        auto check = t.startCheck("ann", "a");
        ASSERT_TRUE(check);
        running.push_back(std::move(*check));
    }
    EXPECT_FALSE(t.startCheck("ann", "a"));
}

// A store in memory whose calls take a moment, as a database's do, and whose reads of the name
// "slow" wait until the test lets them go.
class SlowStore : public gameserver::FailureStore {
  public:
    gameserver::FailureCounts failures(const gameserver::ThrottleKeys& k, int64_t now) override {
        if (k.account == "slow") {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        }
        // The counts as they were when the call began, as a read's snapshot is.
        const gameserver::FailureCounts counts = inner_.failures(k, now);
        pause();
        return counts;
    }
    void addFailure(const gameserver::ThrottleKeys& k, int64_t now) override {
        pause();
        inner_.addFailure(k, now);
    }
    void clearPair(const gameserver::ThrottleKeys& k) override {
        pause();
        inner_.clearPair(k);
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_ > 0; });
    }
    void letGo() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

  private:
    static void pause() { std::this_thread::sleep_for(std::chrono::microseconds(300)); }
    gameserver::MemoryFailureStore inner_{std::chrono::seconds(60)};
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool open_ = false;
};

TEST_F(SharedThrottle, AStoreCallHoldsUpNoOtherName) {
    auto owned = std::make_unique<SlowStore>();
    SlowStore& store = *owned;
    gameserver::LoginThrottle t(limits(), std::move(owned), clock());
    std::thread slow([&] { EXPECT_TRUE(allowed(t, "slow", "a")); });
    store.waitUntilHeld();
    // Were the read holding the throttle's lock, this check would wait for it for ever; the
    // bound only keeps a broken build from hanging.
    auto other = std::async(std::launch::async, [&] { return fail(t, "bob", "b"); });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    store.letGo();
    slow.join();
    EXPECT_TRUE(other.get());
}

// Reads and writes of parallel checks interleave outside the lock, and still no failure is
// missed: one server never lets more guesses fail than the allowance.
TEST_F(SharedThrottle, StoreCallsOutsideTheLockLoseNoCount) {
    gameserver::ThrottleLimits l = limits();
    l.pair_failures = 5;
    l.account_failures = 1000;
    l.waiting_checks = 1000;
    gameserver::LoginThrottle t(l, std::make_unique<SlowStore>(), clock());
    std::atomic<int> failed{0};
    std::latch go(16);
    std::vector<std::thread> guessers;
    for (int g = 0; g < 16; ++g)
        guessers.emplace_back([&] {
            go.arrive_and_wait();
            for (int i = 0; i < 4; ++i)
                if (fail(t, "ann", "a")) ++failed;
        });
    for (auto& g : guessers) g.join();
    EXPECT_EQ(failed.load(), 5);
    EXPECT_FALSE(allowed(t, "ann", "a"));
}

// A store whose reads fail from the `from`-th on while `failing` is set, as a database that
// went away.
class FlakyReads : public gameserver::FailureStore {
  public:
    gameserver::FailureCounts failures(const gameserver::ThrottleKeys&, int64_t) override {
        if (++reads_ >= from && failing) throw std::runtime_error("database gone");
        return {};
    }
    void addFailure(const gameserver::ThrottleKeys&, int64_t) override {}
    void clearPair(const gameserver::ThrottleKeys&) override {}
    std::atomic<int> reads_{0};
    int from = 0;
    std::atomic<bool> failing{true};
};

TEST_F(SharedThrottle, ACheckWhoseReadFailsGivesUpItsPlaceInLine) {
    gameserver::ThrottleLimits l = limits();
    l.pair_failures = 1;  // one check of the name at a time
    l.waiting_checks = 1;
    auto owned = std::make_unique<FlakyReads>();
    FlakyReads& store = *owned;
    store.from = 3;  // the running check's read and the waiting one's first pass
    gameserver::LoginThrottle t(l, std::move(owned), clock());
    std::optional<gameserver::LoginThrottle::Check> running = t.startCheck("ann", "a");
    ASSERT_TRUE(running);
    // Waits its turn, and its next look at the store (within a second) fails.
    EXPECT_THROW(t.startCheck("ann", "a"), std::runtime_error);
    store.failing = false;
    // Its place in line is free again: the next check waits for its turn rather than being
    // refused as one too many.
    auto next = std::async(std::launch::async, [&] { return t.startCheck("ann", "a"); });
    if (next.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout)
        running.reset();
    EXPECT_TRUE(next.get());
}

TEST_F(SharedThrottle, ServersSharingAStoreShareTheCounts) {
    gameserver::MemoryFailureStore shared(std::chrono::seconds(60));
    gameserver::LoginThrottle one(limits(), std::make_unique<SharedStore>(shared), clock());
    gameserver::LoginThrottle two(limits(), std::make_unique<SharedStore>(shared), clock());
    EXPECT_TRUE(fail(one, "ann", "a"));
    EXPECT_TRUE(fail(two, "ann", "a"));
    EXPECT_TRUE(fail(one, "ann", "a"));
    EXPECT_FALSE(allowed(two, "ann", "a"));
    EXPECT_TRUE(allowed(two, "ann", "b"));
}

// Two servers on one file, each with its own connections, guessing at once.
TEST_F(SharedThrottle, ServersOnOneFileCountEveryFailureOnce) {
    gameserver::Database first(dir_.path() / "shared.db");
    gameserver::Database second(dir_.path() / "shared.db");
    gameserver::ThrottleLimits l = limits();
    l.pair_failures = 1000;
    l.account_failures = 40;
    auto throttle = [&](gameserver::Database& d) {
        return std::make_unique<gameserver::LoginThrottle>(
            l,
            std::make_unique<gameserver::DatabaseFailureStore>(d,
                                                               std::chrono::milliseconds(l.window)),
            clock());
    };
    auto one = throttle(first);
    auto two = throttle(second);
    std::atomic<int> failed{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < 4; ++g)
        guessers.emplace_back([&, g] {
            gameserver::LoginThrottle& t = g % 2 ? *one : *two;
            for (int i = 0; i < 20; ++i)
                if (fail(t, "ann", "10.0.0." + std::to_string(g))) ++failed;
        });
    for (auto& t : guessers) t.join();
    // Each server lets its own checks run only as far as the shared count allows, so the two
    // together may overrun by what ran on the other meanwhile, never lose a failure.
    EXPECT_GE(failed.load(), 40);
    EXPECT_LE(failed.load(), 42);
    EXPECT_FALSE(allowed(*one, "ann", "10.0.0.99"));
    EXPECT_FALSE(allowed(*two, "ann", "10.0.0.99"));
    // Read in batches of three, the last one short; a counter that never counted reads 0.
    const std::string ann = gameserver::counterKey("login-account", "ann");
    const std::string none = gameserver::counterKey("login-account", "nobody");
    const int64_t n = failed.load();
    EXPECT_EQ(second.windowEvents({ann, none, none, ann}, now_ms_, 60'000),
              (std::vector<int64_t>{n, 0, 0, n}));
}

}  // namespace
}  // namespace backend_test
