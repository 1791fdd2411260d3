#pragma once
// A connection to the server's SQLite file.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/sql_query.h"

namespace gameserver {

class SqliteConnection final : public SqlConnection {
  public:
    // Opens `file` for reading and writing with the statements `sql` (numbered from 0). Throws
    // std::runtime_error naming the file when it cannot be opened for writing: a connection that
    // SQLite would quietly open read-only would fail every write for as long as it lives.
    SqliteConnection(const std::filesystem::path& file, const std::vector<const char*>& sql);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlStatement& statement(int id) override;
    void execute(const std::string& sql) override;
    void rollbackQuietly() override;
    bool usable() const override { return true; }

    // PRAGMA user_version.
    int userVersion();
    sqlite3* handle() { return db_; }
    // "database FILE: " before a message, so every error names the file.
    const std::string& label() const { return label_; }

    // Creates the file with mode 0600 (it holds password hashes) unless it exists.
    static void createPrivate(const std::filesystem::path& file);

  private:
    class Statement;
    sqlite3* db_ = nullptr;
    std::string label_;
    const std::vector<const char*>& sql_;
    std::vector<std::unique_ptr<Statement>> statements_;
};

}  // namespace gameserver
