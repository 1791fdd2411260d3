#include "backend/sqlite_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gameserver {

namespace {

// SQLite's own text, with the system's reason when a write or read failed: "disk I/O error"
// alone does not tell a full disk from a file-size limit. SQLite does not always keep the
// system's error, so `call_errno` is errno as the failed call left it.
std::string sqliteError(sqlite3* db, int call_errno, const char* text = nullptr) {
    std::string what = text ? text : sqlite3_errmsg(db);
    const int primary = sqlite3_errcode(db) & 0xff;
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL) return what;
    const int system_error = sqlite3_system_errno(db) != 0 ? sqlite3_system_errno(db) : call_errno;
    if (system_error != 0) {
        what += " (";
        what += std::strerror(system_error);
        what += ')';
    }
    return what;
}

}  // namespace

class SqliteConnection::Statement final : public SqlStatement {
  public:
    Statement(sqlite3_stmt* s, const std::string& label) : s_(s), label_(label) {}
    ~Statement() override { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindInteger(int64_t value) override { check(sqlite3_bind_int64(s_, next_++, value)); }
    void bindText(std::string_view text) override {
        check(sqlite3_bind_text64(s_, next_++, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
    void bindBlob(std::string_view bytes) override {
        check(sqlite3_bind_blob64(s_, next_++, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    void bindNull() override { check(sqlite3_bind_null(s_, next_++)); }
    bool step() override {
        errno = 0;
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        check(rc, errno);
        return false;
    }
    bool isNull(int column) const override {
        return sqlite3_column_type(s_, column) == SQLITE_NULL;
    }
    int64_t integer(int column) const override { return sqlite3_column_int64(s_, column); }
    std::string bytes(int column) const override {
        auto* p = static_cast<const char*>(sqlite3_column_blob(s_, column));
        return p ? std::string(p, sqlite3_column_bytes(s_, column)) : std::string();
    }
    int64_t changes() const override { return sqlite3_changes64(sqlite3_db_handle(s_)); }
    void reset() override {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        next_ = 1;
    }

  private:
    void check(int rc, int call_errno = 0) {
        if (rc == SQLITE_OK) return;
        std::string what = label_ + sqliteError(sqlite3_db_handle(s_), call_errno);
        if ((rc & 0xff) == SQLITE_CONSTRAINT) throw SqlConstraintError(what);
        throw std::runtime_error(what);
    }

    sqlite3_stmt* s_;
    const std::string& label_;
    int next_ = 1;
};

void SqliteConnection::createPrivate(const std::filesystem::path& file) {
    // O_EXCL creates the file or fails in one step, so an existing database keeps its content and
    // mode.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        throw std::runtime_error("database " + file.string() +
                                 ": cannot create it: " + std::strerror(errno));
    }
}

namespace {

// SQLite counts every allocation of every connection under one process-wide mutex, for
// sqlite3_memory_used() alone, which nothing here reads; with the database workers allocating at
// once, that mutex is where they queue. It can only be turned off before SQLite starts (when
// something else in the process started it first, the counting stays).
void stopAllocationCounting() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(once);
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file,
                                   const std::vector<const char*>& sql)
    : label_("database " + file.string() + ": "), sql_(sql) {
    stopAllocationCounting();
    statements_.resize(sql.size());
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed
        // after copying it.
        std::string what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        throw std::runtime_error(label_ + what);
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        sqlite3_close(db_);
        throw std::runtime_error(label_ +
                                 "cannot be opened for writing (read-only file or folder)");
    }
    try {
        // Writers queue behind each other instead of failing with "database is locked".
        sqlite3_busy_timeout(db_, 10000);
        execute("PRAGMA foreign_keys = ON");
        // A payment once confirmed must survive a power cut, not only a crash.
        execute("PRAGMA synchronous = FULL");
    } catch (...) {
        // The destructor does not run when a constructor throws.
        sqlite3_close(db_);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close refuses to close while any is not finalized.
    statements_.clear();
    sqlite3_close(db_);
}

SqlStatement& SqliteConnection::statement(int id) {
    // at() also guards the unchecked sql_ index below, as both have the same size.
    std::unique_ptr<Statement>& s = statements_.at(static_cast<std::size_t>(id));
    if (!s) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v3(db_, sql_[static_cast<std::size_t>(id)], -1,
                               SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
            throw std::runtime_error(label_ + sqlite3_errmsg(db_));
        s = std::make_unique<Statement>(prepared, label_);
    }
    return *s;
}

void SqliteConnection::execute(const std::string& sql) {
    char* error = nullptr;
    errno = 0;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string what = label_ + sqliteError(db_, errno, error);
        sqlite3_free(error);
        throw std::runtime_error(what);
    }
}

void SqliteConnection::rollbackQuietly() {
    // SQLite ends the transaction itself after some errors; autocommit is then back on and there
    // is nothing to roll back.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int SqliteConnection::userVersion() {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(label_ + sqlite3_errmsg(db_));
    // Takes ownership, so the statement is finalized even if step() throws.
    Statement statement(s, label_);
    return statement.step() ? static_cast<int>(statement.integer(0)) : 0;
}

}  // namespace gameserver
