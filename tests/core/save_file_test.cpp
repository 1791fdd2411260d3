// SaveStore on its SQLite file: round trips, normal exits, crashes, damaged files, bad folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "core/save_file_fixture.h"
#include "core/save_store.h"
#include "platform/engine/log.h"
#include "support/case_name.h"

namespace fs = std::filesystem;
using namespace save_file_test;

namespace {

using test_support::PrintTo;

// Equality is exact throughout, so the values sit where storage tends to lose something: both ends
// of the 32-bit range, a very large and a very small float, NaN, a zero byte, non-ASCII text and
// an empty key.
TEST_F(SaveFileTest, EveryKindOfValueSurvivesCloseAndReopen) {
    // The length is given because the literal alone would end at its zero byte and leave just "a".
    const std::string nul("a\0b", 3);
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_TRUE(SaveStore::persistent());
    SaveStore::setInt("min", std::numeric_limits<std::int32_t>::min());
    SaveStore::setInt("max", std::numeric_limits<std::int32_t>::max());
    // Floats between 2^30 and 2^31 are 128 apart, so this sum is the direct neighbour of 1.7e9f
    // and a store that rounds to fewer digits fails the comparison.
    SaveStore::setFloat("SniperTime", 1.7e9f + 128.0f);
    SaveStore::setFloat("tiny", -1.5e-30f);
    SaveStore::setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    SaveStore::setString("LastChestOpen", "638400000000000000");
    SaveStore::setString("unicode", "Pokój 🎮");
    SaveStore::setString("nul", nul);
    SaveStore::setString("", "empty key");
    // Order numbers come from a server: any text is just a key.
    SaveStore::setInt("1'); DROP TABLE entries; --", 1);
    ASSERT_TRUE(SaveStore::flush());
    SaveStore::setInt("unflushed", 3);  // close flushes
    SaveStore::close();
    EXPECT_FALSE(SaveStore::persistent());
    // The closed store reads the key as 0, the default, so the values checked after the reopen
    // must come from the file.
    EXPECT_EQ(SaveStore::getInt("max"), 0);

    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(SaveStore::getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SaveStore::getInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaveStore::getFloat("SniperTime"), 1.7e9f + 128.0f);
    EXPECT_EQ(SaveStore::getFloat("tiny"), -1.5e-30f);
    // NaN is unequal to itself, so a plain comparison would fail even after a perfect round trip.
    EXPECT_TRUE(std::isnan(SaveStore::getFloat("nan")));
    EXPECT_EQ(SaveStore::getString("LastChestOpen"), "638400000000000000");
    EXPECT_EQ(SaveStore::getString("unicode"), "Pokój 🎮");
    EXPECT_EQ(SaveStore::getString("nul"), nul);
    EXPECT_EQ(SaveStore::getString(""), "empty key");
    EXPECT_EQ(SaveStore::getInt("1'); DROP TABLE entries; --"), 1);
    EXPECT_EQ(SaveStore::getInt("unflushed"), 3);
    EXPECT_EQ(SaveStore::entries().size(), 11u);

    // No flush follows, so the delete has to reach the file through close, as the unflushed write
    // did.
    SaveStore::deleteKey("max");
    SaveStore::close();
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(SaveStore::getInt("max", -1), -1);
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(SaveFileTest, TheFileOfAFinishedRunReadsWithTheSqliteTool) {
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    SaveStore::setInt("score", 4200);
    SaveStore::setString("KEY_ACCOUNT", "neo");
    SaveStore::close();
    // Needs the sqlite3 program on the PATH. Its error output is sent into the same pipe, so a
    // missing tool or a failed query explains itself in the assertion on pclose.
    const std::string cmd = "sqlite3 -separator ' ' '" + file().string() +
                            "' 'SELECT key, kind, value FROM entries ORDER BY key' 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, out)) text.append(buf, n);
    ASSERT_EQ(pclose(out), 0) << text;
    // The key order is by bytes, where capitals come before small letters, so KEY_ACCOUNT precedes
    // score.
    EXPECT_EQ(text, "KEY_ACCOUNT text neo\nscore int 4200\n");
}

TEST_F(SaveFileTest, WritesWithoutAFlushSurviveANormalExit) {
    // The child ends through exit() without calling close().
    int status = inChild([&] {
        SaveStore::openFolder(dir.path);
        SaveStore::setInt("diamond", 777);
        SaveStore::setFloat("FireX", 321.5f);
        // std::exit runs exit handlers and static destructors. Returning from the body instead
        // would end in the _exit of inChild, which skips both, and the test would no longer show a
        // normal exit.
        std::exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(SaveStore::getInt("diamond"), 777);
    EXPECT_EQ(SaveStore::getFloat("FireX"), 321.5f);
}

// The writer keeps every key of a round equal, so a reopen that mixes two flushes shows.
constexpr int kRoundKeys = 150;

// Runs in the forked child and never returns: it ends by the parent's SIGKILL or by _exit. The
// exit codes tell the failures apart, and the parent prints them as raw wait statuses, 768 for
// code 3 and 1024 for code 4.
[[noreturn]] void writeRoundsForever(const fs::path& dir, int reportFd) {
    engine::Log::setEnabled(false);
    SaveStore::openFolder(dir);
    // Counts on from the round found in the file, so the numbers keep growing over all attempts.
    // An empty store reads 0 and starts with round 1.
    for (std::int32_t round = SaveStore::getInt("round") + 1;; ++round) {
        for (int k = 0; k < kRoundKeys; ++k) SaveStore::setInt("k" + std::to_string(k), round);
        SaveStore::setFloat("f", static_cast<float>(round));
        // Both the letter and the suffix depend on the round: round 27 gives 200 times "b"
        // followed by "27".
        SaveStore::setString("t", std::string(200, 'a' + round % 26) + std::to_string(round));
        // The key exists after even rounds and is gone after odd ones, so each flush past the
        // first also carries a delete or a re-creation that must not be torn from the rest.
        if (round % 2) {
            SaveStore::deleteKey("even");
        } else {
            SaveStore::setInt("even", round);
        }
        SaveStore::setInt("round", round);
        if (!SaveStore::flush()) _exit(3);
        // Reported only once the flush has returned.
        if (write(reportFd, &round, sizeof round) != sizeof round) _exit(4);
    }
}

TEST_F(SaveFileTest, AKilledWriterAlwaysReopensToOneWholeFlush) {
    std::mt19937 rng(std::random_device{}());
    // Up to 60 ms, so a kill can land before the file is open, inside a flush or between two of
    // them.
    std::uniform_int_distribution<int> delayUs(0, 60000);
    std::int32_t previous = 0;
    int killsAfterAFlush = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            writeRoundsForever(dir.path, fds[1]);
        }
        // The parent must give up its own write end, or the read loop below would wait for more
        // data after the child is dead.
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
        // Starts from the last known round, because a child killed before its first report has
        // still left the earlier rounds in the file.
        std::int32_t reported = previous, r;
        while (read(fds[0], &r, sizeof r) == sizeof r) reported = r;
        close(fds[0]);
        if (reported > previous) ++killsAfterAFlush;

        ASSERT_TRUE(SaveStore::openFolder(dir.path));
        const std::int32_t round = SaveStore::getInt("round");
        // Every completed flush is there; at most one more finished before the report.
        ASSERT_GE(round, reported);
        ASSERT_LE(round, reported + 1);
        // Round 0 means that no flush has finished yet. There are no values to compare then, and
        // the size check below demands an empty store.
        if (round > 0) {
            for (int k = 0; k < kRoundKeys; ++k)
                ASSERT_EQ(SaveStore::getInt("k" + std::to_string(k)), round) << "key k" << k;
            ASSERT_EQ(SaveStore::getFloat("f"), static_cast<float>(round));
            ASSERT_EQ(SaveStore::getString("t"),
                      std::string(200, 'a' + round % 26) + std::to_string(round));
            ASSERT_EQ(SaveStore::getInt("even", -1), round % 2 ? -1 : round);
        }
        // Besides the numbered keys there are "f", "t", "round" and, after even rounds, "even":
        // 154 entries for an even round, 153 for an odd one.
        ASSERT_EQ(SaveStore::entries().size(), round == 0 ? 0u : kRoundKeys + 4u - round % 2);
        // A SQLite connection must not be carried across a fork, so the store goes back to memory
        // before the next child starts.
        SaveStore::resetInMemory();
        previous = round;
    }
    EXPECT_TRUE(asideFiles().empty());
    // The test means something only if most kills landed in the middle of the writing.
    EXPECT_GE(killsAfterAFlush, 20);
}

// One way to spoil the save. The function gets the path where the store will look for its file and
// must leave a non-empty file there, with the store closed.
struct DamageCase {
    const char* name;
    void (*damage)(const fs::path& file);
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The 44-byte line doubles until it passes 8192 bytes, ending at 11264. It has no SQLite header,
// so the file is not a database at all.
void garbage(const fs::path& file) {
    std::string bytes = "these are not the saves you are looking for\n";
    while (bytes.size() < 8192) bytes += bytes;
    writeBytes(file, bytes);
}

// The header survives but half of the pages are gone. The 2000 entries spread the data over many
// pages, and closing first gets them into the main file before it is cut.
void truncatedDatabase(const fs::path& file) {
    SaveStore::openFolder(file.parent_path());
    for (int i = 0; i < 2000; ++i) SaveStore::setString("k" + std::to_string(i), "value");
    SaveStore::close();
    fs::resize_file(file, fs::file_size(file) / 2);
}

// A sound database whose table has the expected name but other columns.
void foreignTable(const fs::path& file) { runSql(file, "CREATE TABLE entries(a, b);"); }

// One good row beside one of a kind the store doesn't know. The test expects no entries at all, so
// the good row must not be loaded by itself.
void unknownKind(const fs::path& file) {
    runSql(file,
           "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
           "INSERT INTO entries VALUES('score', 'int', 5), ('odd', 'blob', x'00');");
}

// SQLite holds 64-bit integers, so the file itself is valid, but 9999999999 is above 2147483647
// and doesn't fit the store's 32-bit int.
void intOutOfRange(const fs::path& file) {
    runSql(file,
           "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
           "INSERT INTO entries VALUES('score', 'int', 9999999999);");
}

// The file is damaged in the middle, and a writer that died after its last flush left its journal.
void damagedWithJournal(const fs::path& file) {
    SaveStore::openFolder(file.parent_path());
    for (int i = 0; i < 2000; ++i) SaveStore::setString("k" + std::to_string(i), "a value");
    SaveStore::close();
    // The last write happens in a child because SIGKILL skips close and the exit handlers, which
    // would otherwise fold the journal into the file.
    inChild([&] {
        SaveStore::openFolder(file.parent_path());
        SaveStore::setInt("k5", 1);
        SaveStore::flush();
        raise(SIGKILL);
    });
    std::string bytes = readBytes(file);
    // The fixed seed gives the same damage on each run. It overwrites 4096 bytes from the middle
    // on, so the file has to be at least 8192 bytes long.
    std::mt19937 rng(7);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i)
        bytes[i] = static_cast<char>(rng());
    writeBytes(file, bytes);
}

class DamagedSaveFile : public SaveFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSaveFile, IsKeptAsideAndTheGameStartsEmpty) {
    GetParam().damage(file());
    // Both files are read before the store opens them, since opening moves them away and the
    // copies are what the set-aside files are compared with.
    const std::string original = readBytes(file());
    ASSERT_FALSE(original.empty());
    const fs::path journal = file().string() + "-wal";
    const std::string originalJournal = fs::exists(journal) ? readBytes(journal) : "";

    engine::LogCapture log;
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_TRUE(SaveStore::persistent());
    EXPECT_TRUE(SaveStore::entries().empty());
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure doesn't print kilobytes of binary data.
    EXPECT_TRUE(readBytes(aside[0]) == original) << "the set-aside file differs";
    if (!originalJournal.empty()) {
        EXPECT_TRUE(readBytes(aside[0].string() + "-wal") == originalJournal)
            << "the journal was not set aside with its file";
    }
    EXPECT_TRUE(log.containsError(file().string()));
    EXPECT_TRUE(log.containsError(aside[0].string()));

    // The fresh file works, and a second damage in the same second gets a name of its own.
    SaveStore::setInt("score", 1);
    SaveStore::close();
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(SaveStore::getInt("score"), 1);
    SaveStore::close();
    garbage(file());
    ASSERT_TRUE(SaveStore::openFolder(dir.path));
    EXPECT_EQ(asideFiles().size(), 2u);
    // Two files alone would not prove that the first one kept its content, so it is compared once
    // more.
    EXPECT_TRUE(readBytes(aside[0]) == original) << "the set-aside file differs";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSaveFile,
                         ::testing::Values(DamageCase{"Garbage", garbage},
                                           DamageCase{"Truncated", truncatedDatabase},
                                           DamageCase{"ForeignTable", foreignTable},
                                           DamageCase{"UnknownKind", unknownKind},
                                           DamageCase{"IntOutOfRange", intOutOfRange},
                                           DamageCase{"WithJournal", damagedWithJournal}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileTest, AFolderThatCannotBeCreatedYetIsMadeOnceItCanBe) {
    // A plain file stands where a parent folder is needed. This fails for root too, which a
    // missing write permission would not.
    writeBytes(dir.path / "plain-file", "x");
    const fs::path folder = dir.path / "plain-file" / "saves";
    engine::LogCapture log;
    EXPECT_FALSE(SaveStore::openFolder(folder));
    EXPECT_FALSE(SaveStore::persistent());
    EXPECT_TRUE(log.containsError(folder.string()));
    SaveStore::setInt("score", 5);
    EXPECT_FALSE(SaveStore::flush());
    EXPECT_EQ(SaveStore::getInt("score"), 5);
    EXPECT_NE(SaveStore::problem(), "");

    fs::remove(dir.path / "plain-file");
    // The flush itself tries the folder again. Nobody calls openFolder in between, and the score
    // set while there was no file goes along.
    EXPECT_TRUE(SaveStore::flush());
    EXPECT_TRUE(SaveStore::persistent());
    SaveStore::close();
    ASSERT_TRUE(SaveStore::openFolder(folder));
    EXPECT_EQ(SaveStore::getInt("score"), 5);
}

TEST_F(SaveFileTest, ASaveFileThatCannotBeOpenedIsLeftAloneAndTheGameRunsOnMemory) {
    // A folder where the file should be: nothing to read, nothing to set aside.
    fs::create_directory(file());
    // With something inside, the folder also shows whether the store cleared or replaced it.
    writeBytes(file() / "keep", "player data");
    engine::LogCapture log;
    EXPECT_FALSE(SaveStore::openFolder(dir.path));
    EXPECT_FALSE(SaveStore::persistent());
    EXPECT_TRUE(log.containsError(dir.path.string()));
    EXPECT_TRUE(log.containsError("in-memory"));
    EXPECT_EQ(readBytes(file() / "keep"), "player data");
    EXPECT_TRUE(asideFiles().empty());
}

}  // namespace
