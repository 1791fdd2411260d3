#include "backend/sql_query.h"

namespace gameserver {

SqlQuery::~SqlQuery() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SqlQuery::check(int rc) {
    if (rc == SQLITE_OK) return;
    std::string what = sqlite3_errmsg(sqlite3_db_handle(statement_));
    if ((rc & 0xff) == SQLITE_CONSTRAINT) throw SqlConstraintError(what);
    throw std::runtime_error("database: " + what);
}

SqlQuery& SqlQuery::bind(int64_t value) {
    check(sqlite3_bind_int64(statement_, next_++, value));
    return *this;
}

SqlQuery& SqlQuery::bind(std::string_view text) {
    check(sqlite3_bind_text64(statement_, next_++, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqlQuery& SqlQuery::bindOrNull(const std::optional<std::string>& text) {
    if (text) return bind(std::string_view(*text));
    check(sqlite3_bind_null(statement_, next_++));
    return *this;
}

SqlQuery& SqlQuery::bindBlob(std::string_view bytes) {
    check(sqlite3_bind_blob64(statement_, next_++, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

SqlQuery& SqlQuery::bindBlobOrNull(const std::optional<std::string>& bytes) {
    if (bytes) return bindBlob(std::string_view(*bytes));
    check(sqlite3_bind_null(statement_, next_++));
    return *this;
}

bool SqlQuery::step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    check(rc);
    return false;
}

void SqlQuery::run() {
    while (step()) {
    }
}

int64_t SqlQuery::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqlQuery::text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return p ? std::string(p, sqlite3_column_bytes(statement_, column)) : std::string();
}

std::string SqlQuery::blob(int column) const {
    auto* p = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return p ? std::string(p, sqlite3_column_bytes(statement_, column)) : std::string();
}

std::optional<std::string> SqlQuery::optionalText(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
}

std::optional<int64_t> SqlQuery::optionalInteger(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return integer(column);
}

int SqlQuery::changes() const { return sqlite3_changes(sqlite3_db_handle(statement_)); }

}  // namespace gameserver
