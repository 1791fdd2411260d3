#pragma once
// What the tests of SaveStore on its SQLite file share: a scratch folder, raw file access and a
// fixture with a world of its own whose store starts empty and in memory.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace save_file_test {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "save_file_test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken the write permission away.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    fs::path path;
};

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Runs SQL on a file directly, the way another program could have left it.
inline void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Runs `body` in a child process and returns its wait status.
template <class F>
int inChild(F body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        SaveStore::resetInMemory();
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    fs::path folder() const { return folder_.empty() ? dir.path : folder_; }
    fs::path file() const { return folder() / std::string(SaveStore::kFileName); }
    // The files a damaged save was set aside as, without their journals.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder()))
            if (auto name = e.path().filename().string(); name.starts_with("save.db.damaged-") &&
                                                          !name.ends_with("-wal") &&
                                                          !name.ends_with("-shm"))
                out.push_back(e.path());
        return out;
    }

    TempDir dir;
    // The save folder when it is not `dir` itself.
    fs::path folder_;
    engine::World world;
};

}  // namespace save_file_test
