#include "backend/postgres_connection.h"

#include <libpq-fe.h>

#include <cstring>

namespace gameserver {
namespace {

// A PGresult freed when it goes.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
};

std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

class PostgresConnection::Statement final : public SqlStatement {
  public:
    Statement(PostgresConnection& owner, std::string name)
        : owner_(owner), name_(std::move(name)) {}

    void bindInteger(int64_t value) override { add(std::to_string(value), false); }
    void bindText(std::string_view text) override { add(std::string(text), false); }
    void bindBlob(std::string_view bytes) override { add(std::string(bytes), true); }
    void bindNull() override {
        values_.emplace_back();
        nulls_.push_back(true);
        binary_.push_back(0);
    }

    bool step() override {
        if (!result_) execute();
        return ++row_ < PQntuples(result_->r);
    }
    bool isNull(int column) const override { return PQgetisnull(result_->r, row_, column) != 0; }
    int64_t integer(int column) const override {
        const auto* p =
            reinterpret_cast<const unsigned char*>(PQgetvalue(result_->r, row_, column));
        const int length = PQgetlength(result_->r, row_, column);
        uint64_t u = 0;
        for (int i = 0; i < length; ++i) u = (u << 8) | p[i];
        // Two's complement of the column's own width (int2, int4 or int8).
        if (length > 0 && length < 8 && (p[0] & 0x80)) u |= ~uint64_t{0} << (8 * length);
        return static_cast<int64_t>(u);
    }
    std::string bytes(int column) const override {
        return std::string(PQgetvalue(result_->r, row_, column),
                           static_cast<std::size_t>(PQgetlength(result_->r, row_, column)));
    }
    int64_t changes() const override {
        const char* n = result_ ? PQcmdTuples(result_->r) : "";
        return *n ? std::stoll(n) : 0;
    }
    void reset() override {
        result_.reset();
        row_ = -1;
        values_.clear();
        nulls_.clear();
        binary_.clear();
    }

  private:
    void add(std::string value, bool binary) {
        values_.push_back(std::move(value));
        nulls_.push_back(false);
        binary_.push_back(binary ? 1 : 0);
    }

    void execute() {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            values.push_back(nulls_[i] ? nullptr : values_[i].data());
            lengths.push_back(static_cast<int>(values_[i].size()));
        }
        result_ = std::make_unique<Result>(
            PQexecPrepared(owner_.conn_, name_.c_str(), static_cast<int>(values.size()),
                           values.data(), lengths.data(), binary_.data(), 1));
        const ExecStatusType status = PQresultStatus(result_->r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return;
        const char* state = PQresultErrorField(result_->r, PG_DIAG_SQLSTATE);
        std::string what = owner_.where_ + ": " + trimmed(PQresultErrorMessage(result_->r));
        result_.reset();
        // Class 23: integrity constraint violation (a unique key taken, …).
        if (state && std::strncmp(state, "23", 2) == 0) throw SqlConstraintError(what);
        throw std::runtime_error(what);
    }

    PostgresConnection& owner_;
    std::string name_;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    std::vector<int> binary_;
    std::unique_ptr<Result> result_;
    int row_ = -1;
};

PostgresConnection::PostgresConnection(const std::string& conninfo,
                                       const std::vector<const char*>& sql)
    : where_("PostgreSQL database"), sql_(sql) {
    statements_.resize(sql.size());
    conn_ = PQconnectdb(conninfo.c_str());
    if (!conn_) throw std::runtime_error("cannot connect to the PostgreSQL database: no memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string what = trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        throw std::runtime_error("cannot connect to the PostgreSQL database: " + what);
    }
    where_ = std::string("PostgreSQL database ") + PQdb(conn_) + " on " + PQhost(conn_) + ":" +
             PQport(conn_);
    // Notices (a table that exists already, …) are nobody's business on standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PostgresConnection::~PostgresConnection() {
    statements_.clear();
    PQfinish(conn_);
}

void PostgresConnection::fail(const std::string& what) const {
    throw std::runtime_error(where_ + ": " + what);
}

bool PostgresConnection::usable() const { return PQstatus(conn_) == CONNECTION_OK; }

SqlStatement& PostgresConnection::statement(int id) {
    std::unique_ptr<Statement>& s = statements_.at(static_cast<std::size_t>(id));
    if (!s) {
        const std::string name = "s" + std::to_string(id);
        Result prepared(
            PQprepare(conn_, name.c_str(), sql_[static_cast<std::size_t>(id)], 0, nullptr));
        if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK)
            fail(trimmed(PQresultErrorMessage(prepared.r)));
        s = std::make_unique<Statement>(*this, name);
    }
    return *s;
}

void PostgresConnection::execute(const std::string& sql) {
    Result r(PQexec(conn_, sql.c_str()));
    const ExecStatusType status = PQresultStatus(r.r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(trimmed(PQresultErrorMessage(r.r)));
}

std::optional<std::string> PostgresConnection::firstValue(const std::string& sql) {
    Result r(PQexec(conn_, sql.c_str()));
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK) fail(trimmed(PQresultErrorMessage(r.r)));
    if (PQntuples(r.r) == 0 || PQgetisnull(r.r, 0, 0)) return std::nullopt;
    return std::string(PQgetvalue(r.r, 0, 0));
}

void PostgresConnection::rollbackQuietly() {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
}

}  // namespace gameserver
