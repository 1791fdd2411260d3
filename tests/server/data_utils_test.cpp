/*
 * Checks where DataUtils keeps the account and the password, and how it formats an end time. The
 * account goes to the save store, the password to the credential vault, with a plain copy in the
 * save store still read when the vault has none. The storage tests run in a world whose backend
 * and vault are in memory and can be inspected from outside. The time tests change the TZ variable
 * of the process, so they save it first and restore it afterwards.
 */
#include "server/data_utils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/credential_vault.h"
#include "platform/services/store_backend.h"
#include "tls_test_server.h"

namespace {

// Remembers which keys each flush committed, so a test sees what reached storage.
class RecordingBackend : public engine::MemoryStoreBackend {
  public:
    std::vector<std::vector<std::string>> batches;

    // Notes the keys, then passes the batch on to the memory backend, so that storage goes on
    // working as usual. One entry in batches stands for one commit.
    void commit(std::span<const engine::StoreChange> changes) override {
        std::vector<std::string> keys;
        for (const auto& c : changes) keys.emplace_back(c.key);
        batches.push_back(keys);
        MemoryStoreBackend::commit(changes);
    }
};

// Goes through the entries instead of reading the value, because a key stored with an empty string
// has to count as present.
bool inSaveStore(std::string_view key) {
    for (const auto& entry : SaveStore::entries())
        if (entry.key == key) return true;
    return false;
}

// A world whose saved state records its flushes and whose vault is in memory.
class DataUtilsTest : public ::testing::Test {
  protected:
    // The services take over both objects, and the raw pointers kept here are views into them.
    // They hold while the world keeps those objects; a test that replaces the credentials must not
    // use vault afterwards.
    engine::Services services() {
        engine::Log::setEcho(false);
        engine::Services s = engine::Services::forTests();
        auto recording = std::make_unique<RecordingBackend>();
        backend = recording.get();
        s.store().install(std::move(recording));
        auto memory = std::make_unique<engine::MemoryCredentialVault>();
        vault = memory.get();
        s.credentials = std::move(memory);
        return s;
    }

    // Both pointers must be declared before world. Members are initialised in this order and
    // world's initialiser calls services(), which fills them; declared later, their nullptr would
    // overwrite what was just set.
    RecordingBackend* backend = nullptr;
    engine::MemoryCredentialVault* vault = nullptr;
    engine::World world{services()};
    engine::LogCapture log;
};

TEST_F(DataUtilsTest, NothingStoredReadsAsEmpty) {
    EXPECT_EQ(DataUtils::GetAccount(), "");
    EXPECT_EQ(DataUtils::GetPassword(), "");
}

TEST_F(DataUtilsTest, AccountIsSavedAndFlushedAtOnce) {
    DataUtils::SaveAccount("ann");
    EXPECT_EQ(DataUtils::GetAccount(), "ann");
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "ann");
    // One batch with one key: saving the account commits it without a separate flush by the
    // caller.
    ASSERT_EQ(backend->batches.size(), 1u);
    EXPECT_EQ(backend->batches[0], std::vector<std::string>{"KEY_ACCOUNT"});
}

TEST_F(DataUtilsTest, PasswordGoesToTheVaultNeverToTheSaveStore) {
    DataUtils::SavePassword("s3cret");
    EXPECT_EQ(DataUtils::GetPassword(), "s3cret");
    EXPECT_EQ(vault->get("KEY_PASSWORD"), "s3cret");
    EXPECT_FALSE(inSaveStore("KEY_PASSWORD"));
    DataUtils::SavePassword("");  // an empty password is a stored value too
    EXPECT_EQ(DataUtils::GetPassword(), "");
}

TEST_F(DataUtilsTest, PlainPasswordOfAnEarlierInstallationIsReadThenRemovedAtTheNextSave) {
    // Plants the plain copy and flushes it, then empties the record, so that the batch counted
    // below can come only from SavePassword.
    SaveStore::setString("KEY_PASSWORD", "legacy");
    SaveStore::flush();
    backend->batches.clear();
    EXPECT_EQ(DataUtils::GetPassword(), "legacy");

    DataUtils::SavePassword("fresh");
    EXPECT_EQ(DataUtils::GetPassword(), "fresh");
    EXPECT_FALSE(inSaveStore("KEY_PASSWORD"));
    // The removal reached storage in the same step.
    ASSERT_EQ(backend->batches.size(), 1u);
    EXPECT_EQ(backend->batches[0], std::vector<std::string>{"KEY_PASSWORD"});
}

TEST_F(DataUtilsTest, PasswordThatCannotBeStoredKeepsThePlainCopyAndIsReported) {
    tls_test::TempFolder folder;
    // A vault needs a folder, and this path is an ordinary file, so storing the password there
    // fails.
    const auto notAFolder = folder.path() / "file";
    std::ofstream(notAFolder) << "x";
    world.services().credentials = std::make_unique<engine::FileCredentialVault>(notAFolder);
    SaveStore::setString("KEY_PASSWORD", "legacy");

    DataUtils::SavePassword("fresh");
    EXPECT_TRUE(log.containsError("the password could not be stored"));
    // The plain copy may go only once the vault holds the new password. Removing it first would
    // leave the player with neither.
    EXPECT_EQ(DataUtils::GetPassword(), "legacy");
}

TEST_F(DataUtilsTest, DamagedVaultReadsAsNoPassword) {
    tls_test::TempFolder folder;
    // A working vault is written first and then cut to 10 bytes, so the file is present but its
    // content is broken. That differs from having no vault, and it must be logged as well as read
    // as empty.
    ASSERT_TRUE(engine::FileCredentialVault(folder.path()).set("KEY_PASSWORD", "old"));
    std::filesystem::resize_file(folder.path() / engine::FileCredentialVault::kVaultFile, 10);
    world.services().credentials = std::make_unique<engine::FileCredentialVault>(folder.path());
    EXPECT_EQ(DataUtils::GetPassword(), "");
    EXPECT_TRUE(log.containsError("cannot be read"));
}

// Runs each test in a time zone of its own and puts the old one back.
class EndTimeTest : public ::testing::Test {
  protected:
    // Left without a value when TZ is not set, so that TearDown can remove the variable again
    // instead of leaving it empty.
    void SetUp() override {
        if (const char* tz = getenv("TZ")) saved = tz;
    }
    void TearDown() override {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library goes by the zone it read last until tzset is called, so a changed TZ needs
        // this call.
        tzset();
    }
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

    std::optional<std::string> saved;
};

// The rows around zero pin down the rounding: fractions are cut toward zero. -0.5 becomes 0 and
// shows midnight, and -1.5 becomes -1 and shows 23:59:59; rounding down would give 23:59:59 and
// 23:59:58.
TEST_F(EndTimeTest, FormatsTheLocalTimeOfTheZoneAndItsDaylightSavingRule) {
    struct Case {
        const char* zone;
        float endTime;
        const char* text;
    };
    // One hour ahead of UTC, two in summer, from the last Sunday of March to the last Sunday of
    // October.
    const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";  // POSIX rule: no time zone files needed
    const std::vector<Case> cases = {
        {"UTC0", 0, "1970-01-01 00:00:00"},
        {"UTC0", 86400, "1970-01-02 00:00:00"},
        {"UTC0", 59.9f, "1970-01-01 00:00:59"},
        {"UTC0", -0.5f, "1970-01-01 00:00:00"},
        {"UTC0", -1.5f, "1969-12-31 23:59:59"},
        // Not a multiple of 128: arrives as the nearest float, 1700000000.
        {"UTC0", 1700000001.0f, "2023-11-14 22:13:20"},
        {"XXX-2", 0, "1970-01-01 02:00:00"},
        {"XXX-2", 86400, "1970-01-02 02:00:00"},
        {berlin, 1704067200.0f, "2024-01-01 01:00:00"},  // winter: UTC+1
        {berlin, 1719792000.0f, "2024-07-01 02:00:00"},  // summer: UTC+2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.endTime));
        zone(c.zone);
        EXPECT_EQ(DataUtils::GetEndTime(c.endTime), c.text);
    }
}

TEST_F(EndTimeTest, InstantsOutsideTheYearsOneTo9999AreARangeError) {
    zone("UTC0");
    // The floats nearest to the limits on the inside are accepted, the next ones refused.
    float last = 253402300799.0f;
    // The limit itself has no float. Near it floats are 16384 apart, and the literal becomes
    // 253402300416, which is 383 seconds inside; the step back applies only where rounding went
    // past the limit. At the lower end they are 4096 apart and the value is -62135595008, 1792
    // seconds inside. That is why only the date is compared below, not the time.
    if (double(last) > 253402300799.0) last = std::nextafter(last, 0.0f);
    float first = -62135596800.0f;
    if (double(first) < -62135596800.0) first = std::nextafter(first, 0.0f);
    EXPECT_TRUE(DataUtils::GetEndTime(last).starts_with("9999-12-31 "));
    EXPECT_TRUE(DataUtils::GetEndTime(first).starts_with("0001-01-01 "));

    const float inf = std::numeric_limits<float>::infinity();
    // Just past each limit, then the extremes. NaN is the special one: it compares false with any
    // number, so a check for "too small or too large" alone would let it through.
    for (float outside :
         {std::nextafter(last, inf), std::nextafter(first, -inf), inf, -inf,
          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(outside);
        EXPECT_THROW(DataUtils::GetEndTime(outside), std::out_of_range);
    }
}

}  // namespace
