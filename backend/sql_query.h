#pragma once
// One run of a prepared SQLite statement: values are bound in order, rows read by column, and the
// statement is reset for its next use when the run ends.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gameserver {

// A UNIQUE or other constraint refused the write.
struct SqlConstraintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqlQuery {
  public:
    explicit SqlQuery(sqlite3_stmt* statement) : statement_(statement) {}
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    SqlQuery& bind(int64_t value);
    SqlQuery& bind(std::string_view text);
    SqlQuery& bindOrNull(const std::optional<std::string>& text);
    SqlQuery& bindBlob(std::string_view bytes);
    SqlQuery& bindBlobOrNull(const std::optional<std::string>& bytes);

    // Next row: true while there is one. Throws SqlConstraintError or std::runtime_error.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<int64_t> optionalInteger(int column) const;
    // Rows changed by the last run of this connection's write.
    int changes() const;

  private:
    void check(int rc);
    sqlite3_stmt* statement_;
    int next_ = 1;
};

}  // namespace gameserver
