// Names are unique in every Unicode spelling, the accounts stored before names were normalised
// included: the upgrade gives those their keys, keeps twins that were already made, and from
// then on no twin can be registered.
#include "backend/name_key.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <initializer_list>

#include "backend/database.h"
#include "backend/password_hasher.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;

const std::string kComposed = "Am\u00e9lie", kDecomposed = "Ame\u0301lie";

TEST(NameKey, IsOneKeyForEverySpellingAndCase) {
    EXPECT_EQ(gameserver::accountNameKey(kComposed), "am\u00e9lie");
    EXPECT_EQ(gameserver::accountNameKey(kDecomposed), "am\u00e9lie");
    // Only ASCII letters fold, as names always compared: É is another letter than é.
    EXPECT_EQ(gameserver::accountNameKey("AM\u00c9LIE"), "am\u00c9lie");
    EXPECT_FALSE(gameserver::accountNameKey("\xff"));
}

class NameKeyUpgradeTest : public ServerTest {
  protected:
    std::filesystem::path dbFile() const { return data_dir_ / "gameserver.db"; }

    // Statements run on the file directly; the first value of the last one.
    std::string onFile(std::initializer_list<std::string> statements) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
        std::string value;
        for (const std::string& sql : statements) {
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
                << sql << ": " << sqlite3_errmsg(db);
            value.clear();
            int step = sqlite3_step(st);
            EXPECT_TRUE(step == SQLITE_ROW || step == SQLITE_DONE) << sql;
            if (step == SQLITE_ROW && sqlite3_column_text(st, 0))
                value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }

    // An account as a server before the key wrote it: its name exactly as sent.
    std::string oldAccount(const std::string& name, const std::string& password) {
        gameserver::PasswordHasher hasher(1, 8192, 1);
        return "INSERT INTO accounts (name, password_hash, created_ms) VALUES ('" + name + "', '" +
               hasher.hash(password) + "', 0)";
    }

    int code(const std::string& path, const std::string& name, const std::string& password) {
        return post(path, {{"gameType", "QX"}, {"userName", name}, {"password", password}})
            .body.value("code", 0);
    }
};

TEST_F(NameKeyUpgradeTest, OldTwinsKeepWorkingAndNoNewTwinIsMade) {
    stop();
    // The file of version 5 with accounts its servers made: an "Amélie" with a combining accent,
    // then its precomposed twin (the server then normalised names but did not look for twins
    // of old ones), and a lone "zoë" with a combining diaeresis.
    onFile({"DROP INDEX accounts_by_skeleton", "ALTER TABLE accounts DROP COLUMN skeleton",
            "DROP TABLE device_tokens", "DROP TABLE devices",
            "ALTER TABLE orders DROP COLUMN device_id", "DROP INDEX accounts_by_name_key",
            "ALTER TABLE accounts DROP COLUMN name_key", "PRAGMA user_version = 5",
            oldAccount(kDecomposed, "secret1"), oldAccount(kComposed, "secret2"),
            oldAccount("zoe\u0308", "secret3")});

    testing::internal::CaptureStderr();
    start(cheapConfig());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("account id 2 (like 1)"), std::string::npos) << said;
    EXPECT_EQ(onFile({"PRAGMA user_version"}),
              std::to_string(gameserver::Database::latestSchemaVersion()));
    EXPECT_EQ(onFile({"SELECT COUNT(*) FROM accounts"}), "3");  // nothing lost
    EXPECT_EQ(onFile({"SELECT COUNT(*) FROM accounts WHERE skeleton IS NULL"}), "0");

    // Each twin under the spelling it was registered with.
    EXPECT_EQ(code("/login", kDecomposed, "secret1"), 200);
    EXPECT_EQ(code("/login", kComposed, "secret2"), 200);
    // The lone old name in its NFC spelling, and no new twin of it or of "Amélie".
    EXPECT_EQ(code("/login", "zo\u00eb", "secret3"), 200);
    EXPECT_EQ(code("/login", "ZO\u00eb", "secret3"), 200);
    for (const std::string& name : {std::string("zo\u00eb"), kComposed, std::string("aM\u00e9LIE")})
        EXPECT_EQ(code("/register", name, "another1"), 409) << name;
    EXPECT_EQ(onFile({"SELECT COUNT(*) FROM accounts"}), "3");

    // The upgrade ran once: a restart says nothing more.
    testing::internal::CaptureStderr();
    start(cheapConfig());
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Unicode spelling"), std::string::npos);
}

// Guesses at an old account in both its spellings count against one allowance.
TEST_F(NameKeyUpgradeTest, EverySpellingOfANameSharesItsThrottle) {
    gameserver::ServerConfig config = cheapConfig();
    config.throttle_account_failures = 3;
    start(config);
    stop();
    onFile({oldAccount("zoe\u0308", "secret3")});
    start(config);
    for (const std::string& name :
         {std::string("zoe\u0308"), std::string("zo\u00eb"), std::string("ZOe\u0308")})
        EXPECT_EQ(code("/login", name, "guess11"), 401) << name;
    EXPECT_EQ(code("/login", "zo\u00eb", "secret3"), 429);
    EXPECT_EQ(code("/login", "zoe\u0308", "secret3"), 429);
}

// A new name that a reader could not tell from an existing one is refused, where one of the two
// holds a character beyond ASCII; look-alikes an older server let in keep working.
TEST_F(NameKeyUpgradeTest, LookAlikeNamesAreRefused) {
    for (const char* name : {"alice", "bob", "user1", "\u0435ve"})  // the last with a Cyrillic е
        ASSERT_EQ(code("/register", name, "secret1"), 200) << name;
    struct Case {
        const char* what;
        std::string name;
        int code;
    };
    const Case cases[] = {
        {"a Cyrillic a", "\u0430lice", 409},
        {"fullwidth letters", "\uff42\uff4f\uff42", 409},
        {"a Cyrillic capital E, another case", "ALIC\u0415", 409},
        {"an ASCII name like a non-ASCII one", "eve", 409},
        {"ASCII look-alikes stay distinct", "userl", 200},
        {"a Cyrillic letter in a free name", "\u0430nn", 200},
    };
    for (const Case& c : cases) EXPECT_EQ(code("/register", c.name, "secret1"), c.code) << c.what;
    Reply refused = post("/register",
                         {{"gameType", "QX"}, {"userName", "\u0430lice"}, {"password", "secret1"}});
    EXPECT_EQ(refused.body["msg"],
              "This account name looks like one that is taken; please choose "
              "another");

    // Made by a server that did not look (the write itself does not refuse a look-alike).
    gameserver::PasswordHasher hasher(1, 8192, 1);
    ASSERT_TRUE(server_->database().addAccount("b\u043Eb", hasher.hash("secret2"), 0));
    EXPECT_EQ(code("/login", "bob", "secret1"), 200);
    EXPECT_EQ(code("/login", "b\u043Eb", "secret2"), 200);
}

TEST_F(NameKeyUpgradeTest, TheKeyHoldsWhenRegistrationsRaceTheLookUp) {
    registerAccount(kComposed, "secret1");
    // The write itself refuses a twin, whatever a look-up before it found.
    gameserver::PasswordHasher hasher(1, 8192, 1);
    const std::string hash = hasher.hash("other11");
    EXPECT_FALSE(server_->database().addAccount(kDecomposed, hash, 0));
    EXPECT_FALSE(server_->database().addAccount("AMe\u0301LIE", hash, 0));
    // A capital E with the accent is "É", another letter; its own twins are refused in turn.
    EXPECT_TRUE(server_->database().addAccount("AME\u0301LIE", hash, 0));
    EXPECT_FALSE(server_->database().addAccount("Am\u00c9lie", hash, 0));
}

}  // namespace
}  // namespace backend_test
