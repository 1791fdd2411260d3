#pragma once
// A connection to a PostgreSQL database through libpq. Values travel as parameters (texts and
// numbers as text, blobs as bytes) and rows come back in binary form.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/sql_query.h"

struct pg_conn;

namespace gameserver {

class PostgresConnection final : public SqlConnection {
  public:
    // Connects with a libpq connection string ("postgresql://user:password@host:port/db?…") and
    // the statements `sql` (numbered from 0, `$1` … for their values). Throws
    // std::runtime_error when it cannot; no message ever holds the connection string, which
    // may carry a password.
    PostgresConnection(const std::string& conninfo, const std::vector<const char*>& sql);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    SqlStatement& statement(int id) override;
    void execute(const std::string& sql) override;
    void rollbackQuietly() override;
    bool usable() const override;

    // The first column of the first row of a query without parameters; none without a row.
    std::optional<std::string> firstValue(const std::string& sql);
    // "PostgreSQL database NAME on HOST:PORT", for messages.
    const std::string& describe() const { return where_; }

  private:
    class Statement;
    [[noreturn]] void fail(const std::string& what) const;

    pg_conn* conn_ = nullptr;
    std::string where_;
    const std::vector<const char*>& sql_;
    std::vector<std::unique_ptr<Statement>> statements_;
};

}  // namespace gameserver
