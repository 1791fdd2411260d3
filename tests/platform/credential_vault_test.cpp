/*
 * Checks that stored credentials survive reopening, damage, failed writes and a killed process,
 * and that a world uses the vault it is given. Each test works in its own temporary folder, and a
 * new FileCredentialVault on that folder stands for a new run of the program, since it can know
 * only what is on disk. Many checks therefore write through one object and read through another.
 * The captured log is part of the contract: damage and failures must be reported, and ordinary use
 * must stay silent.
 */
#include "platform/services/credential_vault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace {

namespace fs = std::filesystem;
using engine::FileCredentialVault;

// A file that cannot be opened gives an empty result and no error, so callers must know that the
// file exists.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the caller goes on.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Finds the files that the vault renamed after damage, for the vault and the key alike. The folder
// must exist, because the iterator throws otherwise.
std::vector<fs::path> keptAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

class CredentialVaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        std::string pattern = (fs::temp_directory_path() / "vault-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer, and
        // the pattern holds the real path afterwards.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = fs::path(pattern) / "data";  // not there yet: the vault creates it
    }
    // Removes the parent, which is the directory mkdtemp made, and the data folder with it.
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    fs::path vaultFile() const { return folder / FileCredentialVault::kVaultFile; }
    fs::path keyFile() const { return folder / FileCredentialVault::kKeyFile; }

    fs::path folder;
    engine::LogCapture log;
};

// A key that was not set gives nullopt, and a second set of the same key replaces the first value.
TEST_F(CredentialVaultTest, MemoryVaultKeepsValuesByKey) {
    engine::MemoryCredentialVault vault;
    EXPECT_EQ(vault.get("KEY_PASSWORD"), std::nullopt);
    EXPECT_TRUE(vault.set("KEY_PASSWORD", "one"));
    EXPECT_TRUE(vault.set("KEY_PASSWORD", "two"));
    EXPECT_TRUE(vault.set("other", ""));
    EXPECT_EQ(vault.get("KEY_PASSWORD"), "two");
    EXPECT_EQ(vault.get("other"), "");
}

TEST_F(CredentialVaultTest, FileVaultKeepsValuesAcrossRunsSealedAndPrivate) {
    const mode_t oldMask = ::umask(0);  // the files must be private whatever the umask
    {
        // The scope ends the first vault before the files are inspected, so everything below
        // depends on what set() wrote.
        FileCredentialVault vault(folder);
        EXPECT_EQ(vault.get("KEY_PASSWORD"), std::nullopt);
        ASSERT_TRUE(vault.set("KEY_PASSWORD", "hunter2 密码"));
        ASSERT_TRUE(vault.set("other", "x"));
    }
    ::umask(oldMask);
    for (const auto& file : {vaultFile(), keyFile()}) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // The mask drops the file type bits from st_mode. 0600 leaves reading and writing to the
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    const std::string sealed = readBytes(vaultFile());
    EXPECT_EQ(sealed.find("hunter2"), std::string::npos);
    // Key names must be hidden as well as values.
    EXPECT_EQ(sealed.find("KEY_PASSWORD"), std::string::npos);

    FileCredentialVault reopened(folder);
    EXPECT_EQ(reopened.get("KEY_PASSWORD"), "hunter2 密码");
    EXPECT_EQ(reopened.get("other"), "x");

    // Every write seals with a fresh nonce, so equal contents never give equal files.
    ASSERT_TRUE(reopened.set("other", "x"));
    EXPECT_NE(readBytes(vaultFile()), sealed);
    EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "hunter2 密码");

    // No temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"credentials.key", "credentials.vault"}));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CredentialVaultTest, AKeyFileFoundReadableByOthersIsMadePrivateAgain) {
    ASSERT_TRUE(FileCredentialVault(folder).set("KEY_PASSWORD", "pw"));
    ASSERT_EQ(::chmod(keyFile().c_str(), 0644), 0);
    // Opening and reading is enough to repair the mode from 0644 to 0600; no write is needed, and
    // the value still reads.
    EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "pw");
    struct stat info {};
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.contains("was readable by others; made private"));

    // Already private: nothing to say.
    log.clear();
    EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "pw");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CredentialVaultTest, DamagedVaultReadsAsEmptyIsReportedAndKeptAsideAtTheNextWrite) {
    struct Case {
        const char* name;
        // Damages the vault, the key or both. Where only the key is touched, the vault's bytes are
        // intact but can no longer be opened, so they too must be kept aside.
        std::function<void(const fs::path& vault, const fs::path& key)> damage;
        std::string reason;
    };
    // Each reason pins the stage at which reading stops. A file cut to 20 bytes fails on its form,
    // while one changed byte keeps the form and fails the integrity check. A key of 31 bytes is
    // one short and counts as unusable; 32 bytes of 'k' have the right length but are the wrong
    // key, so that case gets as far as the integrity check.
    const std::vector<Case> cases = {
        {"cut short", [](auto& v, auto&) { fs::resize_file(v, 20); }, "not a credential vault"},
        {"one byte changed",
         [](auto& v, auto&) {
             std::string bytes = readBytes(v);
             // XOR with a nonzero value always changes the byte, whatever it was, and keeps the
             // length.
             bytes[bytes.size() - 3] ^= 0x20;
             writeBytes(v, bytes);
         },
         "integrity check"},
        {"not a vault at all", [](auto& v, auto&) { writeBytes(v, "password=hunter2"); },
         "not a credential vault"},
        {"key file gone", [](auto&, auto& k) { fs::remove(k); }, "key file is missing"},
        {"key file cut short", [](auto&, auto& k) { fs::resize_file(k, 31); },
         "key file is missing or unusable"},
        {"key file replaced", [](auto&, auto& k) { writeBytes(k, std::string(32, 'k')); },
         "integrity check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without files, so a copy kept aside by an earlier case cannot satisfy
        // the check at the end.
        fs::remove_all(folder);
        log.clear();
        ASSERT_TRUE(FileCredentialVault(folder).set("KEY_PASSWORD", "old secret"));
        c.damage(vaultFile(), keyFile());
        // Read before the vault is opened, to compare with the copy kept aside later.
        const std::string damaged = readBytes(vaultFile());

        FileCredentialVault vault(folder);
        EXPECT_EQ(vault.get("KEY_PASSWORD"), std::nullopt);
        EXPECT_TRUE(log.containsError("credential vault " + vaultFile().string()));
        EXPECT_TRUE(log.containsError(c.reason));
        // The report may name the file and the reason but not the secret.
        EXPECT_FALSE(log.contains("old secret"));

        ASSERT_TRUE(vault.set("KEY_PASSWORD", "new secret"));
        // A second object must be able to read the new value, so after a key case the write has to
        // leave a usable key on disk too.
        EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "new secret");
        bool vaultKept = false;
        // A damaged key may be kept aside as well, so the copy must have the vault's name and
        // exactly the damaged bytes.
        for (const auto& aside : keptAside(folder))
            vaultKept = vaultKept || (aside.filename().string().starts_with("credentials.vault") &&
                                      readBytes(aside) == damaged);
        EXPECT_TRUE(vaultKept);
    }
}

TEST_F(CredentialVaultTest, FailedWriteIsReportedAndChangesNothing) {
    ASSERT_TRUE(FileCredentialVault(folder).set("KEY_PASSWORD", "kept"));
    FileCredentialVault vault(folder);
    ASSERT_EQ(vault.get("KEY_PASSWORD"), "kept");
    // A directory where the temporary file would go makes the write fail.
    fs::create_directory(folder / "credentials.vault.tmp");
    // With an entry inside, the directory cannot be removed as an empty one to make room for the
    // temporary file.
    fs::create_directory(folder / "credentials.vault.tmp" / "busy");
    EXPECT_FALSE(vault.set("KEY_PASSWORD", "lost"));
    EXPECT_TRUE(log.containsError("credential vault: cannot create"));
    // The object that failed must still answer with the old value, so a failed set() may not leave
    // the new one in memory. The next line checks the same for the disk.
    EXPECT_EQ(vault.get("KEY_PASSWORD"), "kept");
    EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "kept");

    const fs::path notAFolder = folder / "file";
    writeBytes(notAFolder, "x");
    // A regular file stands where the folder should be, so nothing can be created below it; set()
    // must return false and not throw.
    FileCredentialVault nowhere(notAFolder);
    EXPECT_FALSE(nowhere.set("KEY_PASSWORD", "p"));
    EXPECT_TRUE(log.containsError(notAFolder.string()));
    EXPECT_EQ(nowhere.get("KEY_PASSWORD"), std::nullopt);
}

// Both files are left over under the names used for writing. The folder has no key yet, so this
// first set() has to get past both.
TEST_F(CredentialVaultTest, StaleTemporaryFileFromACrashDoesNotBlockWrites) {
    fs::create_directories(folder);
    writeBytes(folder / "credentials.vault.tmp", "half a vault");
    writeBytes(folder / "credentials.key.tmp", "half a key");
    ASSERT_TRUE(FileCredentialVault(folder).set("KEY_PASSWORD", "p"));
    EXPECT_EQ(FileCredentialVault(folder).get("KEY_PASSWORD"), "p");
    EXPECT_FALSE(fs::exists(folder / "credentials.vault.tmp"));
}

// A run killed in the middle of a write leaves the vault as it was before or after that write,
// never half of one.
TEST_F(CredentialVaultTest, KilledWriterNeverLeavesAHalfVault) {
    // The fixed seed repeats the same delays in each run, though the point where a kill lands
    // still depends on scheduling.
    std::mt19937 random(12345);
    ASSERT_TRUE(FileCredentialVault(folder).set("KEY_PASSWORD", "value-start"));
    // Each round starts from the vault the last killed child left, so leftovers from one kill are
    // also tried by the next writer.
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileCredentialVault vault(folder);
            // The child writes until it is killed and so does not return into the test runner. The
            // length varies with i: 100 gives "value-100" and three x's, so old and new contents
            // often differ in size.
            for (int i = 0;; ++i)
                vault.set("KEY_PASSWORD", "value-" + std::to_string(i) + std::string(i % 97, 'x'));
        }
        ::usleep(1000 + random() % 20000);
        ::kill(child, SIGKILL);
        // Waiting makes sure the child has ended, so nothing writes to the folder while it is read
        // below.
        int status = 0;
        ::waitpid(child, &status, 0);
        log.clear();
        const auto value = FileCredentialVault(folder).get("KEY_PASSWORD");
        // Even a child killed before its first write leaves a value, either "value-start" or the
        // one from the round before.
        ASSERT_TRUE(value.has_value()) << "round " << round;
        EXPECT_TRUE(value->starts_with("value-"));
        // A silent log shows that the vault was not taken for damaged. The message after << is
        // evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    }
}

TEST_F(CredentialVaultTest, TheGameUsesTheVaultItsWorldIsGiven) {
    engine::Services services = engine::Services::forTests();
    // Keeps any files the world's services write inside this test's temporary folder.
    services.settings.data_dir = folder;
    auto memory = std::make_unique<engine::MemoryCredentialVault>();
    // Taken before the move, which leaves memory null; the object itself stays at the same
    // address, so the comparison below holds.
    auto* given = memory.get();
    services.credentials = std::move(memory);
    engine::World world(std::move(services));
    EXPECT_EQ(&engine::CredentialVault::current(), given);
    engine::CredentialVault::current().set("k", "v");
    EXPECT_EQ(given->get("k"), "v");
    // Passing null drops the given vault as the current one, and current() must then refer to a
    // different vault.
    engine::CredentialVault::use(nullptr);
    EXPECT_NE(&engine::CredentialVault::current(), given);
}

}  // namespace
