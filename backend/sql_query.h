#pragma once
// The database kinds behind the server (the embedded SQLite file, PostgreSQL) seen the same way:
// a connection holds statements prepared once, and one run of a statement binds its values in
// order, reads rows by column and is reset for its next use when the run ends. Every value
// reaches the database as a bound parameter, never inside the SQL text.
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

// A prepared statement of one connection.
class SqlStatement {
  public:
    virtual ~SqlStatement() = default;
    virtual void bindInteger(int64_t value) = 0;
    virtual void bindText(std::string_view text) = 0;
    virtual void bindBlob(std::string_view bytes) = 0;
    virtual void bindNull() = 0;
    // Next row: true while there is one. Throws SqlConstraintError or std::runtime_error (whose
    // text names the database, never a password).
    virtual bool step() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t integer(int column) const = 0;
    // Texts and blobs alike: the column's bytes.
    virtual std::string bytes(int column) const = 0;
    // Rows changed by the last run of this statement.
    virtual int64_t changes() const = 0;
    // Ready for the next run, bindings cleared.
    virtual void reset() = 0;
};

class SqlConnection {
  public:
    virtual ~SqlConnection() = default;
    // Statement number `id` of the connection's table, prepared on its first use.
    virtual SqlStatement& statement(int id) = 0;
    // Runs SQL without parameters (a schema step).
    virtual void execute(const std::string& sql) = 0;
    // Ends an open transaction, if any, without throwing: after a failure the first error is
    // the one to report, not a complaint that there was nothing to roll back.
    virtual void rollbackQuietly() = 0;
    // False once the connection cannot serve another request (the server went away).
    virtual bool usable() const = 0;
};

// One run of a statement, reset when it ends.
class SqlQuery {
  public:
    explicit SqlQuery(SqlStatement& statement) : statement_(statement) {}
    ~SqlQuery() { statement_.reset(); }
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    SqlQuery& bind(int64_t value) {
        statement_.bindInteger(value);
        return *this;
    }
    SqlQuery& bind(std::string_view text) {
        statement_.bindText(text);
        return *this;
    }
    SqlQuery& bindOrNull(const std::optional<std::string>& text);
    SqlQuery& bindBlob(std::string_view bytes) {
        statement_.bindBlob(bytes);
        return *this;
    }
    SqlQuery& bindBlobOrNull(const std::optional<std::string>& bytes);

    bool step() { return statement_.step(); }
    // Runs a statement whose rows, if any, are not read.
    void run() {
        while (step()) {
        }
    }

    int64_t integer(int column) const { return statement_.integer(column); }
    std::string text(int column) const { return statement_.bytes(column); }
    std::string blob(int column) const { return statement_.bytes(column); }
    std::optional<std::string> optionalText(int column) const;
    std::optional<int64_t> optionalInteger(int column) const;
    int64_t changes() const { return statement_.changes(); }

  private:
    SqlStatement& statement_;
};

}  // namespace gameserver
