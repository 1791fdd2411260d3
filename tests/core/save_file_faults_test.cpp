// SaveStore when its file is healthy but cannot be used as usual: a full disk, a file the player
// cannot open, a read-only file, folder or disk. None of these is damage: the file stays where it
// is, and the next start opens it again.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "core/save_file_fixture.h"
#include "support/case_name.h"

using namespace save_file_test;

namespace {

using test_support::PrintTo;

// The player's own account: ours, or "nobody" when the tests run as root, since permission bits
// stop nothing for root.
uid_t playerUid() {
    if (geteuid() != 0) return geteuid();
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

gid_t playerGid() {
    if (geteuid() != 0) return getegid();
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

// Runs `body` in a child process under the player's account and returns what it reported, or
// why it could not run.
std::string asPlayer(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string report;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(playerGid()) != 0 || setuid(playerUid()) != 0)) {
            report = std::string("cannot drop root: ") + std::strerror(errno);
        } else {
            report = body();
        }
        const char* p = report.data();
        for (std::size_t left = report.size(); left > 0;) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) report += " (the child died, status " + std::to_string(status) + ")";
    return report;
}

// What one start of the game saw of its saved state.
std::string startReport(const fs::path& folder) {
    engine::LogCapture log;
    const bool opened = SaveStore::openFolder(folder);
    std::string errors;
    for (const auto& l : log.lines)
        if (l.level == engine::LogLevel::Error) errors += l.text + "\n";
    return "opened=" + std::to_string(opened) +
           " persistent=" + std::to_string(SaveStore::persistent()) +
           " coins=" + std::to_string(SaveStore::getInt("coins", -1)) +
           " keys=" + std::to_string(SaveStore::entries().size()) + "\n" + errors;
}

// A save left by an earlier run: three keys, the last flush possibly still only in the journal.
void writeSave(const fs::path& folder, bool leaveJournal = false) {
    ASSERT_TRUE(SaveStore::openFolder(folder));
    SaveStore::setInt("coins", 4200);
    SaveStore::setString("KEY_ACCOUNT", "neo");
    SaveStore::setInt("level", 7);
    SaveStore::close();
    if (!leaveJournal) return;
    // A run killed after its flush leaves that flush in the journal next to the file.
    inChild([&] {
        SaveStore::openFolder(folder);
        SaveStore::setInt("coins", 5000);
        SaveStore::flush();
        raise(SIGKILL);
    });
}

// Every file of the save, as the player's own.
void giveToPlayer(const fs::path& folder) {
    ASSERT_EQ(chown(folder.c_str(), playerUid(), playerGid()), 0) << std::strerror(errno);
    for (const auto& e : fs::directory_iterator(folder))
        ASSERT_EQ(chown(e.path().c_str(), playerUid(), playerGid()), 0) << std::strerror(errno);
}

struct LockedCase {
    const char* name;
    fs::perms folderMode, fileMode;
    bool leaveJournal;
    // What the player's start shows: the saved coins, or -1 when nothing could be read.
    int coins;
};

void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class LockedSaveFile : public SaveFileTest, public ::testing::WithParamInterface<LockedCase> {
  protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        folder_ = dir.path / "saves";
        // The player reaches the save folder through the scratch folder.
        fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_exec);
    }
};

TEST_P(LockedSaveFile, IsReadWhereItCanBeAndLeftWhereItIs) {
    const LockedCase& c = GetParam();
    writeSave(folder(), c.leaveJournal);
    giveToPlayer(folder());
    if (c.leaveJournal) {
        ASSERT_GT(fs::file_size(file().string() + "-wal"), 0u) << "the journal was not left";
    }
    const std::string before = readBytes(file());
    fs::permissions(file(), c.fileMode);
    fs::permissions(folder(), c.folderMode);

    const std::string report = asPlayer([&] {
        std::string seen = startReport(folder());
        // The run goes on as usual: its writes are read back, they only wait to reach the file.
        SaveStore::setInt("coins", 1);
        seen += "flush=" + std::to_string(SaveStore::flush()) +
                " after=" + std::to_string(SaveStore::getInt("coins"));
        SaveStore::close();
        return seen;
    });
    const std::string firstLine = report.substr(0, report.find('\n'));
    EXPECT_EQ(firstLine, "opened=0 persistent=0 coins=" + std::to_string(c.coins) +
                             " keys=" + std::to_string(c.coins < 0 ? 0 : 3))
        << report;
    EXPECT_NE(report.find(file().string()), std::string::npos) << report;
    // A file it could read is written once it can be; one it could not is never overwritten.
    const bool read = c.coins >= 0;
    EXPECT_NE(report.find(read ? "as soon as the file can be written" : "will not be saved"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(read ? "flush=0 after=1" : "flush=1 after=1"), std::string::npos)
        << report;

    fs::permissions(folder(), fs::perms::owner_all);
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_TRUE(readBytes(file()) == before) << "the save file was changed";

    // Once the player can write again, the next start opens the same file with all its keys.
    ASSERT_TRUE(SaveStore::openFolder(folder()));
    EXPECT_TRUE(SaveStore::persistent());
    EXPECT_EQ(SaveStore::getInt("coins"), c.leaveJournal ? 5000 : 4200);
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "neo");
}

constexpr fs::perms kFolder = fs::perms::owner_all;
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;

INSTANTIATE_TEST_SUITE_P(
    Cases, LockedSaveFile,
    ::testing::Values(LockedCase{"UnreadableFile", kFolder, fs::perms::none, false, -1},
                      LockedCase{"ReadOnlyFile", kFolder, fs::perms::owner_read, false, 4200},
                      LockedCase{"ReadOnlyFolder", kReadOnlyFolder, kFile, false, 4200},
                      LockedCase{"ReadOnlyFolderAfterACrash", kReadOnlyFolder, kFile, true, 5000},
                      LockedCase{"ReadOnlyFileAfterACrash", kFolder, fs::perms::owner_read, true,
                                 5000}),
    [](const auto& info) { return std::string(info.param.name); });

// A small disk of its own, mounted for the test (root only).
class SmallDisk : public SaveFileTest {
  protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        folder_ = dir.path / "disk";
        fs::create_directory(folder_);
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
            GTEST_SKIP() << "cannot mount a 256 KiB tmpfs to fill up (needs root): "
                         << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        SaveFileTest::TearDown();
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }

    // Takes every byte left on the disk.
    void fill() {
        const int fd = ::open((folder() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(65536, 'x');
        for (std::size_t size = chunk.size(); size > 0; size /= 2)
            while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
            }
        ::close(fd);
        const fs::path probe = folder() / "probe";
        const int probeFd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(probeFd, 0);
        const bool wrote = ::write(probeFd, "x", 1) == 1;
        ::close(probeFd);
        fs::remove(probe);
        ASSERT_FALSE(wrote) << "the disk is not full";
    }
    void makeRoom() { fs::remove(folder() / "filler"); }
    void makeReadOnly() {
        ASSERT_EQ(mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }
    void makeWritable() {
        ASSERT_EQ(mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, nullptr), 0)
            << std::strerror(errno);
    }

    bool mounted_ = false;
};

TEST_F(SmallDisk, AFullDiskAtTheStartIsReadAndWrittenOnceThereIsRoom) {
    writeSave(folder());
    const std::string before = readBytes(file());
    fill();

    const std::string report = startReport(folder());
    EXPECT_EQ(report.substr(0, report.find('\n')), "opened=0 persistent=0 coins=4200 keys=3")
        << report;
    EXPECT_NE(report.find("as soon as the file can be written"), std::string::npos) << report;
    engine::LogCapture log;
    SaveStore::setInt("coins", 1);
    EXPECT_FALSE(SaveStore::flush());
    EXPECT_EQ(SaveStore::problem(), "the disk is full")
        << (log.lines.empty() ? "" : log.lines.back().text);
    EXPECT_TRUE(readBytes(file()) == before) << "the save file was changed";

    makeRoom();
    EXPECT_TRUE(SaveStore::flush());
    EXPECT_EQ(SaveStore::problem(), "");
    EXPECT_TRUE(SaveStore::persistent());
    SaveStore::close();
    EXPECT_TRUE(asideFiles().empty());
    ASSERT_TRUE(SaveStore::openFolder(folder()));
    EXPECT_EQ(SaveStore::getInt("coins"), 1);
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "neo");
}

TEST_F(SmallDisk, ADiskThatFillsDuringARunKeepsTheChangesForTheNextFlush) {
    ASSERT_TRUE(SaveStore::openFolder(folder()));
    SaveStore::setInt("coins", 4200);
    ASSERT_TRUE(SaveStore::flush());
    fill();

    engine::LogCapture log;
    for (int i = 0; i < 40; ++i)
        SaveStore::setString("k" + std::to_string(i), std::string(4000, 'v'));
    SaveStore::setInt("coins", 4300);
    EXPECT_FALSE(SaveStore::flush());
    EXPECT_TRUE(log.containsError("kept for the next flush"));
    EXPECT_EQ(SaveStore::getInt("coins"), 4300);
    EXPECT_TRUE(SaveStore::persistent());

    makeRoom();
    EXPECT_TRUE(SaveStore::flush());
    SaveStore::close();
    EXPECT_TRUE(asideFiles().empty());
    ASSERT_TRUE(SaveStore::openFolder(folder()));
    EXPECT_EQ(SaveStore::getInt("coins"), 4300);
    EXPECT_EQ(SaveStore::getString("k39"), std::string(4000, 'v'));
}

TEST_F(SmallDisk, AReadOnlyDiskIsReadAndTheRunsChangesLandOnceItCanBeWritten) {
    writeSave(folder(), true);
    const std::string before = readBytes(file());
    makeReadOnly();

    const std::string report = startReport(folder());
    EXPECT_EQ(report.substr(0, report.find('\n')), "opened=0 persistent=0 coins=5000 keys=3")
        << report;
    EXPECT_NE(report.find("Read-only file system"), std::string::npos) << report;
    SaveStore::setInt("coins", 1);
    EXPECT_FALSE(SaveStore::flush());
    EXPECT_EQ(SaveStore::problem(), "the save folder can't be written");
    EXPECT_EQ(SaveStore::getInt("coins"), 1);
    EXPECT_TRUE(readBytes(file()) == before) << "the save file was changed";

    makeWritable();
    EXPECT_TRUE(SaveStore::flush());
    SaveStore::close();
    EXPECT_TRUE(asideFiles().empty());
    ASSERT_TRUE(SaveStore::openFolder(folder()));
    EXPECT_EQ(SaveStore::getInt("coins"), 1);
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "neo");
}

}  // namespace
