// What the server keeps: the SQLite file across restarts, its schema version, password hashes
// brought to the current cost, and an access log without secrets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "backend/database.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;

// Looks at the stored files from outside the server. The data folder belongs to the fixture and
// outlives stop(), so a test can read or alter the database and then start a server on it again.
class StorageTest : public ServerTest {
  protected:
    std::filesystem::path dbFile() const { return data_dir_ / "gameserver.db"; }

    // One value of a query run on the file directly, as a text.
    std::string sqlValue(const std::string& sql) {
        // Opens a connection of its own, so it works beside a running server as well as after
        // stop(). Tests also use it to change the file.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Only the first statement of the text is compiled, so several changes need several calls.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        std::string value;
        // A statement that gives no row, such as DROP TABLE, has done its work after this one step
        // and leaves the value empty.
        if (sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The order matters: sqlite3_close refuses to close a connection that still has an
        // unfinalized statement.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }
};

TEST_F(StorageTest, RestartKeepsAccountsSessionsAndOrders) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    json created = createOrder(session);
    ASSERT_EQ(page("POST", created["payLink"]).status, 200);
    std::string cert_before = server_->certificatePath();

    // Same data folder, new server: the session from before is used below without another login.
    start(cheapConfig());
    EXPECT_EQ(server_->certificatePath(), cert_before);
    json list = orderList(session);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["orderNo"], created["orderNo"]);
    EXPECT_EQ(list[0]["paymentStatus"], 1);
    EXPECT_FALSE(login("ann", "secret1").empty());
    EXPECT_NE(page("GET", created["payLink"]).text.find("Order paid"), std::string::npos);
}

TEST_F(StorageTest, FileIsInWalModeAtTheLatestSchemaVersion) {
    // The WAL setting is kept in the file itself, so this separate connection sees what the server
    // chose.
    EXPECT_EQ(sqlValue("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sqlValue("PRAGMA user_version"),
              std::to_string(gameserver::Database::latestSchemaVersion()));
}

TEST_F(StorageTest, SecretsAreStoredOnlyAsHashes) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    std::string link = createOrder(session)["payLink"];
    // The token is what follows the last slash of the pay link.
    std::string token = link.substr(link.rfind('/') + 1);
    // In WAL mode fresh rows may still sit in the -wal file. Closing the last connection moves
    // them into the main file, the only one searched here; without the stop a secret could be
    // missed.
    stop();
    std::ifstream in(dbFile(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const std::string& secret : {std::string("secret1"), session, token})
        EXPECT_EQ(bytes.str().find(secret), std::string::npos) << secret;
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(sqlValue("SELECT password_hash FROM accounts").rfind("$argon2id$", 0), 0u);
}

TEST_F(StorageTest, NewerSchemaIsRefused) {
    stop();
    // One above the latest version is the smallest that counts as newer.
    std::string future = std::to_string(gameserver::Database::latestSchemaVersion() + 1);
    sqlValue("PRAGMA user_version = " + future);
    gameserver::ServerOptions options;
    options.port = 0;
    options.data_dir = data_dir_;
    options.config = cheapConfig();
    // Caught by hand rather than with EXPECT_THROW, so that the message can be checked. The
    // constructor alone must refuse; start() is not called.
    try {
        gameserver::GameServer refused(options);
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    // The refusal must leave the file as it was, version included.
    EXPECT_EQ(sqlValue("PRAGMA user_version"), future);
}

TEST_F(StorageTest, DatabaseFaultGives500WithAnEnvelope) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    sqlValue("DROP TABLE orders");  // a damaged file, as an operator might leave it
    Reply r = post("/orderList", {{"sessionId", session}});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body["code"], 500);
    EXPECT_FALSE(r.body.value("msg", std::string()).empty());
    EXPECT_FALSE(login("ann", "secret1").empty());  // the rest still works
}

TEST_F(StorageTest, FailedWriteReportsItsOwnErrorAndTheFile) {
    registerAccount("ann", "secret1");
    // A write that fails and takes its transaction with it, as a full disk does.
    sqlValue(
        "CREATE TRIGGER full_disk BEFORE UPDATE ON accounts "
        "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END");
    const json change = {{"gameType", "QX"},
                         {"userName", "ann"},
                         {"oldPassword", "secret1"},
                         {"newPassword", "secret2"}};
    // The server runs in this process, so its error log can be captured. The capture spans just
    // the one request.
    testing::internal::CaptureStderr();
    Reply r = post("/changePassword", change);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(log.find("database " + dbFile().string() + ": database or disk is full"),
              std::string::npos)
        << log;
    // RAISE(ROLLBACK) has already ended the transaction. A further ROLLBACK would fail with its
    // own "cannot rollback" error, which must not take the place of the real cause.
    EXPECT_EQ(log.find("cannot rollback"), std::string::npos) << log;
    sqlValue("DROP TRIGGER full_disk");
    // The same request now succeeds with "secret1" as the old password, so the failed attempt had
    // changed nothing.
    EXPECT_EQ(post("/changePassword", change).body["code"], 200);
}

TEST_F(StorageTest, FilesAreReadableByTheServerOnly) {
    registerAccount("ann", "secret1");
    // The -wal and -shm files exist while the database is open, so the server is left running.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path f = dbFile().string() + suffix;
        ASSERT_TRUE(std::filesystem::exists(f)) << f;
        // The mask keeps the permission bits alone; they must be exactly 0600.
        EXPECT_EQ(std::filesystem::status(f).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << f;
    }
}

TEST_F(StorageTest, UpgradedFileDeliversNoPaymentTwice) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    // Two orders, one paid and one left open, so that the upgrade has to tell them apart.
    json paid = createOrder(session);
    json open = createOrder(session);
    ASSERT_EQ(page("POST", paid["payLink"]).status, 200);
    // The schema is taken back with no server on the file. Indexes go before the columns they
    // cover, since SQLite does not drop an indexed column, and the version is set last so that the
    // next start upgrades from 3.
    stop();
    // The file as the server before delivery tracking left it: every session was listed every
    // paid order, so each game that polled has credited it.
    for (const char* step :
         {"DROP INDEX accounts_by_skeleton", "ALTER TABLE accounts DROP COLUMN skeleton",
          "DROP TABLE device_tokens", "DROP TABLE devices",
          "ALTER TABLE orders DROP COLUMN device_id", "DROP INDEX accounts_by_name_key",
          "ALTER TABLE accounts DROP COLUMN name_key", "DROP TABLE throttle_windows",
          "DROP INDEX orders_undelivered", "ALTER TABLE orders DROP COLUMN delivered_ms",
          "ALTER TABLE orders DROP COLUMN listed_poll",
          "ALTER TABLE orders DROP COLUMN listed_session",
          "ALTER TABLE orders DROP COLUMN session_digest", "ALTER TABLE sessions DROP COLUMN polls",
          "ALTER TABLE sessions DROP COLUMN polled_ms", "PRAGMA user_version = 3"})
        sqlValue(step);

    start(cheapConfig());
    EXPECT_EQ(sqlValue("PRAGMA user_version"),
              std::to_string(gameserver::Database::latestSchemaVersion()));
    // Puts the new login at least a second later on the server's clock than the restart.
    advanceClock(std::chrono::seconds(1));
    const std::string newest = login("ann", "secret1");
    // Both the session from before the upgrade and a new one must see just the open order; the
    // paid one counts as delivered already.
    for (const std::string& s : {session, newest}) {
        json list = orderList(s);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]["orderNo"], open["orderNo"]);
    }
    // An order paid from now on is delivered, to the first game that polls, as the file does not
    // say which device made it.
    ASSERT_EQ(page("POST", open["payLink"]).status, 200);
    EXPECT_EQ(orderList(newest)[0]["paymentStatus"], 1);
}

TEST_F(StorageTest, LoginRehashesAPasswordOfAnOlderCost) {
    registerAccount("ann", "secret1");
    std::string old_hash = server_->database().findAccount("ann")->password_hash;
    gameserver::ServerConfig dearer = cheapConfig();
    dearer.argon2_opslimit = 2;
    // The account still has its cheap hash. It can be checked under the new setting, as an argon2
    // hash string carries the cost it was made with.
    start(dearer);
    EXPECT_FALSE(login("ann", "secret1").empty());
    std::string new_hash = server_->database().findAccount("ann")->password_hash;
    EXPECT_NE(new_hash, old_hash);
    // The hash string names its passes as t=, which is the opslimit of 2 set above.
    EXPECT_NE(new_hash.find("t=2"), std::string::npos) << new_hash;
    // A second login shows that the replaced hash still matches the same password.
    EXPECT_FALSE(login("ann", "secret1").empty());
}

TEST_F(StorageTest, AccessLogHasOneJsonLinePerRequestAndNoSecrets) {
    registerAccount("ann", "secret1");
    std::string session = login("ann", "secret1");
    std::string link = createOrder(session)["payLink"];
    page("POST", link);
    postRaw("/login", "garbage");
    stop();

    std::ifstream in(dir_.path() / "access.log");
    std::vector<json> lines;
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // A line that is not valid JSON makes parse throw and so fails the test.
        lines.push_back(json::parse(line));
        text += line;
    }
    // Register, login, createOrder, the pay page and the garbage login give five lines, in that
    // order.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["path"], "/gameapi/register");
    EXPECT_EQ(lines[0]["status"], 200);
    EXPECT_EQ(lines[0]["code"], 200);
    EXPECT_EQ(lines[0]["remote"], "127.0.0.1");
    EXPECT_TRUE(lines[0]["ms"].is_number());
    // The token in a pay link is enough to open the page, so the log masks it.
    EXPECT_EQ(lines[3]["path"], "/pay/***");
    // A refusal is only counted.
    EXPECT_EQ(lines[4]["event"], "refused");
    EXPECT_EQ(lines[4]["reason"], "400 /gameapi/login");
    EXPECT_EQ(lines[4]["count"], 1);
    for (const std::string& secret :
         {std::string("secret1"), session, link.substr(link.rfind('/') + 1)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace backend_test
