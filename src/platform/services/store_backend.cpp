#include "platform/services/store_backend.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/engine/log.h"

namespace engine {

std::string_view kindName(SaveKind kind) {
    switch (kind) {
        case SaveKind::Int:
            return "int";
        case SaveKind::Float:
            return "float";
        case SaveKind::Text:
            return "text";
    }
    return "?";
}

std::vector<StoreEntry> MemoryStoreBackend::loadAll() {
    std::vector<StoreEntry> out;
    out.reserve(entries.size());
    for (const auto& [key, value] : entries) out.push_back({key, value});
    return out;
}

void MemoryStoreBackend::commit(std::span<const StoreChange> changes) {
    for (const StoreChange& c : changes) {
        if (c.value) {
            entries.insert_or_assign(std::string(c.key), *c.value);
        } else if (auto it = entries.find(c.key); it != entries.end()) {
            entries.erase(it);
        }
    }
}

namespace {

// A prepared statement that is reset whenever it goes out of use.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    int prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool fileHasData(const std::filesystem::path& p) {
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    return !ec && size > 0;
}

struct Connection {
    sqlite3* handle = nullptr;
    ~Connection() { sqlite3_close(handle); }
};

[[noreturn]] void fail(sqlite3* db, int rc, const std::string& file, std::string_view doing) {
    const int primary = rc & 0xff;
    // Only content that reads back as not ours is damage. A full disk, an I/O error, a missing
    // permission, a lock or a read-only file says nothing about what the file holds.
    const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    std::string message =
        file + ": " + std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw StoreError(damaged ? StoreError::Kind::Damaged : StoreError::Kind::Unusable, message);
}

// Opens `name` (a path, or a URI when `flags` say so); `file` names it in messages.
void open(Connection& c, const std::string& name, const std::string& file, int flags) {
    const int rc = sqlite3_open_v2(name.c_str(), &c.handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) fail(c.handle, rc, file, "cannot open");
    sqlite3_extended_result_codes(c.handle, 1);
    sqlite3_busy_timeout(c.handle, 2000);
}

// A statement's first column as text, "" when there is no row. Fails like `fail`.
std::string firstText(sqlite3* db, const char* sql, const std::string& file,
                      std::string_view doing) {
    Statement stmt;
    int rc = stmt.prepare(db, sql);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return "";
    if (rc != SQLITE_ROW) fail(db, rc, file, doing);
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    return text ? text : "";
}

// Reads and checks every row; anything we did not write ourselves is damage.
std::vector<StoreEntry> readEntries(sqlite3* db, const std::string& file) {
    Statement stmt;
    int rc = stmt.prepare(db, "SELECT key, kind, value FROM entries");
    if ((rc & 0xff) == SQLITE_ERROR) {
        // The schema was read: a table of ours would have these columns.
        throw StoreError(StoreError::Kind::Damaged,
                         file + ": unexpected layout: " + sqlite3_errmsg(db));
    }
    if (rc != SQLITE_OK) fail(db, rc, file, "cannot read");
    sqlite3_stmt* s = stmt.get();
    std::vector<StoreEntry> out;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string key(keyText ? keyText : "", sqlite3_column_bytes(s, 0));
        auto kindText = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string_view kind = kindText ? kindText : "";
        const int type = sqlite3_column_type(s, 2);
        SaveValue value;
        if (kind == kindName(SaveKind::Int) && type == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                throw StoreError(StoreError::Kind::Damaged,
                                 file + ": integer out of range under key \"" + key + "\"");
            }
            value = static_cast<std::int32_t>(v);
        } else if (kind == kindName(SaveKind::Float) &&
                   (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            value = static_cast<float>(sqlite3_column_double(s, 2));
        } else if (kind == kindName(SaveKind::Float) && type == SQLITE_NULL) {
            // SQLite keeps a NaN as NULL.
            value = std::numeric_limits<float>::quiet_NaN();
        } else if (kind == kindName(SaveKind::Text) && type == SQLITE_TEXT) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            value = std::string(text ? text : "", sqlite3_column_bytes(s, 2));
        } else {
            throw StoreError(StoreError::Kind::Damaged,
                             file + ": unreadable value under key \"" + key + "\"");
        }
        out.push_back({std::move(key), std::move(value)});
    }
    if (rc != SQLITE_DONE) fail(db, rc, file, "cannot read");
    return out;
}

// The integrity check, then every entry; an empty file holds none.
std::vector<StoreEntry> readChecked(sqlite3* db, const std::string& file) {
    const std::string verdict = firstText(db, "PRAGMA quick_check", file, "cannot read");
    if (verdict != "ok")
        throw StoreError(StoreError::Kind::Damaged, file + ": damaged: " + verdict);
    if (firstText(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'entries'",
                  file, "cannot read")
            .empty()) {
        return {};
    }
    return readEntries(db, file);
}

// A URI that opens `file` as a file nobody changes: no journal, no lock, no shared memory.
std::string immutableUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

// Members are destroyed in reverse order: the statements are finalized before the connection
// closes.
struct SqliteStoreBackend::Db {
    Connection connection;
    std::vector<StoreEntry> loaded;
    Statement upsert, erase, begin, commit, rollback;
    sqlite3* handle() const { return connection.handle; }
};

SqliteStoreBackend::SqliteStoreBackend(std::filesystem::path file)
    : file_(std::move(file)), db_(std::make_unique<Db>()) {
    Db& d = *db_;
    const std::string name = file_.string();
    open(d.connection, name, name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite quietly opens a file it may not write for reading; every flush would then fail.
    if (sqlite3_db_readonly(d.handle(), "main") == 1)
        throw StoreError(StoreError::Kind::Unusable, name + ": the file is read-only");
    // Closing checkpoints the journal into the file; a file found damaged must stay as it is.
    sqlite3_db_config(d.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Read and check everything before the first write, so a damaged file is set aside as it was.
    d.loaded = readChecked(d.handle(), name);

    sqlite3_db_config(d.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (firstText(d.handle(), "PRAGMA journal_mode=WAL", name, "cannot switch to WAL") != "wal") {
        throw StoreError(StoreError::Kind::Unusable, name + ": cannot switch to WAL");
    }
    int rc = sqlite3_exec(d.handle(),
                          "PRAGMA synchronous=FULL;"
                          "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, "
                          "kind TEXT NOT NULL, value) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(d.handle(), rc, name, "cannot set up");
    const std::pair<Statement*, const char*> statements[] = {
        {&d.upsert, "INSERT OR REPLACE INTO entries(key, kind, value) VALUES(?1, ?2, ?3)"},
        {&d.erase, "DELETE FROM entries WHERE key = ?1"},
        {&d.begin, "BEGIN IMMEDIATE"},
        {&d.commit, "COMMIT"},
        {&d.rollback, "ROLLBACK"},
    };
    for (const auto& [stmt, sql] : statements) {
        rc = stmt->prepare(d.handle(), sql);
        if (rc != SQLITE_OK) fail(d.handle(), rc, name, "cannot prepare");
    }
}

SqliteStoreBackend::~SqliteStoreBackend() = default;

std::vector<StoreEntry> SqliteStoreBackend::readOnly(const std::filesystem::path& file) {
    const std::string name = file.string();
    try {
        Connection c;
        open(c, name, name, SQLITE_OPEN_READONLY);
        return readChecked(c.handle, name);
    } catch (const StoreError& e) {
        if (e.kind == StoreError::Kind::Damaged) throw;
        // A file in WAL mode is read through a shared-memory file next to it, which a read-only
        // folder or a full disk cannot give; what stands in the file itself is still readable.
        if (fileHasData(name + "-wal")) {
            Log::error(std::string(e.what()) +
                       "; its journal cannot be read, so the latest changes are missing");
        }
    }
    Connection c;
    open(c, immutableUri(file), name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return readChecked(c.handle, name);
}

std::vector<StoreEntry> SqliteStoreBackend::loadAll() { return std::move(db_->loaded); }

void SqliteStoreBackend::commit(std::span<const StoreChange> changes) {
    Db& d = *db_;
    const std::string name = file_.string();
    auto run = [&](Statement& stmt) {
        int rc = sqlite3_step(stmt.get());
        stmt.reset();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    int rc = run(d.begin);
    if (rc != SQLITE_OK) fail(d.handle(), rc, name, "cannot start a transaction");
    for (const StoreChange& c : changes) {
        Statement& stmt = c.value ? d.upsert : d.erase;
        sqlite3_stmt* s = stmt.get();
        sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
        if (c.value) {
            std::string_view kind = kindName(kindOf(*c.value));
            sqlite3_bind_text(s, 2, kind.data(), static_cast<int>(kind.size()), SQLITE_STATIC);
            if (auto* i = std::get_if<std::int32_t>(c.value)) {
                sqlite3_bind_int(s, 3, *i);
            } else if (auto* f = std::get_if<float>(c.value)) {
                sqlite3_bind_double(s, 3, *f);
            } else {
                const auto& t = std::get<std::string>(*c.value);
                sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
            }
        }
        rc = run(stmt);
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) rc = run(d.commit);
    if (rc != SQLITE_OK) {
        // Keep the message before the rollback replaces it.
        std::string why = sqlite3_errmsg(d.handle());
        if (!sqlite3_get_autocommit(d.handle())) run(d.rollback);
        throw StoreError(StoreError::Kind::Unusable, name + ": cannot save: " + why);
    }
}

void StoreBackend::commitThen(std::span<const StoreChange> changes, const Committed& done) {
    try {
        commit(changes);
    } catch (const StoreError& e) {
        done(&e);
        return;
    }
    done(nullptr);
}

DeferredSqliteStoreBackend::DeferredSqliteStoreBackend(std::filesystem::path file,
                                                       std::vector<StoreEntry> entries)
    : file_(std::move(file)), entries_(std::move(entries)) {}

void DeferredSqliteStoreBackend::commit(std::span<const StoreChange> changes) {
    if (!open_) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        // SQLite would write the file beside journals it cannot make or remove.
        if (::access(file_.parent_path().c_str(), W_OK | X_OK) != 0)
            throw StoreError(StoreError::Kind::Unusable,
                             "cannot write to the save folder " + file_.parent_path().string() +
                                 ": " + std::generic_category().message(errno));
        try {
            open_ = std::make_unique<SqliteStoreBackend>(file_);
        } catch (const StoreError& e) {
            // What the file holds now is not what this run started from: it stays as it is.
            throw StoreError(StoreError::Kind::Unusable, e.what());
        }
        Log::info("save store: " + file_.string() + " can be written again");
    }
    open_->commit(changes);
}

CopiedStoreBackend::CopiedStoreBackend(std::unique_ptr<StoreBackend> inner, StartCopy startCopy)
    : inner_(std::move(inner)), startCopy_(std::move(startCopy)) {}

void CopiedStoreBackend::commit(std::span<const StoreChange> changes) {
    inner_->commit(changes);
    again_ = true;
    if (!copying_) startCopy();
}

void CopiedStoreBackend::commitThen(std::span<const StoreChange> changes, const Committed& done) {
    try {
        inner_->commit(changes);
    } catch (const StoreError& e) {
        done(&e);
        return;
    }
    waiting_.push_back(done);
    if (!copying_) startCopy();
}

void CopiedStoreBackend::startCopy() {
    copying_ = true;
    again_ = false;
    covered_ = std::move(waiting_);
    waiting_.clear();
    startCopy_();
}

void CopiedStoreBackend::copied(const std::string& error) {
    copying_ = false;
    std::vector<Committed> ended = std::move(covered_);
    covered_.clear();
    const StoreError failure(StoreError::Kind::Unusable,
                             describe() + ": cannot save: the copy failed: " + error);
    // Each may flush again, and so start the next copy.
    for (const Committed& done : ended) done(error.empty() ? nullptr : &failure);
    if (!copying_ && (again_ || !waiting_.empty())) startCopy();
}

}  // namespace engine
