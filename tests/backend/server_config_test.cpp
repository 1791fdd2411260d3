// Settings and flags: defaults a studio can ship, and a clear refusal of anything else.
#include "backend/server_config.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "backend/command_line.h"

namespace backend_test {
namespace {

using gameserver::CommandLine;
using gameserver::ServerConfig;
using nlohmann::json;

// An empty object leaves each key at its default, so a changed default shows up here before it
// reaches a studio. The argon2 costs are compared with libsodium's own interactive constants, not
// with literal numbers.
TEST(ServerConfig, DefaultsAreTheShippedOnes) {
    ServerConfig c = ServerConfig::fromJson(json::object());
    EXPECT_EQ(c.argon2_opslimit, crypto_pwhash_OPSLIMIT_INTERACTIVE);
    EXPECT_EQ(c.argon2_memlimit, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    EXPECT_EQ(c.payment_status_paid, 1);  // the game's default paid_status
    EXPECT_EQ(c.payment_status_unpaid, 0);
    EXPECT_EQ(c.packs.at("COIN_150000"), "14999");
    EXPECT_EQ(c.packs.size(), 4u);
    // Only a lower bound is checked, so the test does not depend on one particular thread count.
    EXPECT_GE(c.hashThreads(), 1u);
}

TEST(ServerConfig, ReadsEveryKindOfKey) {
    ServerConfig c = ServerConfig::fromJson({{"session_expiry_seconds", 60},
                                             {"payment_status_paid", 2},
                                             {"packs", {{"QX.AHC", "100"}}},
                                             {"public_url", "https://pay.example.com/"},
                                             {"access_log", "/var/log/gs.log"},
                                             {"hash_concurrency", 3},
                                             {"idempotency_wait_ms", 250},
                                             {"idempotency_expiry_seconds", 3600}});
    EXPECT_EQ(c.session_expiry_seconds, 60);
    EXPECT_EQ(c.payment_status_paid, 2);
    // The whole map is compared: packs from the settings replace the four default ones and are not
    // merged with them.
    EXPECT_EQ(c.packs, (std::map<std::string, std::string>{{"QX.AHC", "100"}}));
    // The slash at the end of the given URL is dropped, so a path starting with a slash can be
    // appended.
    EXPECT_EQ(c.public_url, "https://pay.example.com");
    EXPECT_EQ(c.access_log, "/var/log/gs.log");
    EXPECT_EQ(c.hashThreads(), 3u);
    EXPECT_EQ(c.idempotency_wait_ms, 250);
    EXPECT_EQ(c.idempotency_expiry_seconds, 3600);
}

// The count is worked out when databaseThreads() is called, not while the settings are read:
// assigning `database` afterwards moves it from the 2 to 4 range to 16.
TEST(ServerConfig, DatabaseThreadsFollowTheDatabaseUnlessSet) {
    ServerConfig c = ServerConfig::fromJson(json::object());
    EXPECT_GE(c.databaseThreads(), 2u);
    EXPECT_LE(c.databaseThreads(), 4u);
    c.database = "postgresql://gs@127.0.0.1:5432/gs";
    EXPECT_EQ(c.databaseThreads(), 16u);
    // This replaces the whole config, so `database` is back at its default here, and 9, outside
    // the 2 to 4 range, can only come from the setting.
    c = ServerConfig::fromJson({{"worker_threads", 9}});
    EXPECT_EQ(c.databaseThreads(), 9u);
}

TEST(ServerConfig, BadSettingsNameTheirKey) {
    // Each document breaks one rule: a misspelt key, a wrong type, a value out of range or a
    // clash. payment_status_unpaid 1 is refused because payment_status_paid is already 1 by
    // default; the expected text "payment_status" is part of both key names, so a message naming
    // either one passes.
    const std::pair<json, const char*> cases[] = {
        {{{"sesion_expiry_seconds", 60}}, "sesion_expiry_seconds"},
        {{{"session_expiry_seconds", "60"}}, "session_expiry_seconds"},
        {{{"session_expiry_seconds", 1.5}}, "session_expiry_seconds"},
        {{{"session_expiry_seconds", 0}}, "session_expiry_seconds"},
        {{{"body_limit_bytes", 10}}, "body_limit_bytes"},
        {{{"argon2_memlimit", 1024}}, "argon2_memlimit"},
        {{{"worker_threads", 1}}, "worker_threads"},
        {{{"idempotency_wait_ms", 60001}}, "idempotency_wait_ms"},
        {{{"idempotency_expiry_seconds", 0}}, "idempotency_expiry_seconds"},
        {{{"payment_status_unpaid", 1}}, "payment_status"},
        {{{"packs", json::array()}}, "packs"},
        {{{"packs", {{"COIN_1", 5}}}}, "packs.COIN_1"},
        {{{"public_url", "ftp://x"}}, "public_url"},
        {{{"access_log", false}}, "access_log"},
    };
    // The exception is caught by hand because its message matters, not just its type. ADD_FAILURE
    // does not leave the loop, so one setting wrongly taken does not hide the cases after it.
    for (const auto& [doc, key] : cases) {
        try {
            ServerConfig::fromJson(doc);
            ADD_FAILURE() << doc.dump() << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // The root must be an object, and a settings file that cannot be opened raises the same
    // exception type as a bad value.
    EXPECT_THROW(ServerConfig::fromJson(json::array()), std::invalid_argument);
    EXPECT_THROW(ServerConfig::load("/nonexistent/settings.json"), std::invalid_argument);
}

TEST(CommandLine, ReadsFlagsInBothForms) {
    CommandLine line = CommandLine::parse({"--address", "0.0.0.0", "--port=0", "--data-dir",
                                           "/srv/gs", "--cert=/c.pem", "--key", "/k.pem"});
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.options.address, "0.0.0.0");
    // Port 0 is a valid value, which the test fixture also uses to let the system pick a free
    // port.
    EXPECT_EQ(line.options.port, 0);
    EXPECT_EQ(line.options.data_dir, "/srv/gs");
    EXPECT_EQ(line.options.cert_file, "/c.pem");
    EXPECT_EQ(line.options.key_file, "/k.pem");

    CommandLine defaults = CommandLine::parse({});
    EXPECT_EQ(defaults.options.address, "127.0.0.1");
    EXPECT_EQ(defaults.options.port, 8443);
    EXPECT_EQ(defaults.options.data_dir, CommandLine::defaultDataDir());
    EXPECT_TRUE(CommandLine::parse({"--help"}).help);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
    // A missing value, as in a lone "--port", and an empty one are both errors, in either form of
    // the flag. "8443x" checks that the number must take up the whole text. Each case needs at
    // least one element, since args[0] labels the failure.
    const std::vector<std::string> cases[] = {
        {"--port", "-1"},  {"--port", "8443x"},
        {"--port", ""},    {"--port"},
        {"--address", ""}, {"--data-dir="},
        {"--frobnicate"},  {"extra"},
        {"--config"},      {"--config", "/nonexistent/settings.json"},
    };
    for (const auto& args : cases)
        EXPECT_THROW(CommandLine::parse(args), std::invalid_argument) << args[0];
}

}  // namespace
}  // namespace backend_test
