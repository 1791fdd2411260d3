/*
 * Stores accounts, sessions, orders and kept replies in one SQLite file. An operation borrows a
 * connection from a pool through a Lease, picks a prepared statement by its Sql number, binds the
 * values in placeholder order and gives the connection back when the Lease ends. Writes also hold
 * write_mutex_, which guards the sweep times and counters too. The constructor brings the schema
 * up to date before the first connection enters the pool. Races between requests are settled
 * inside single statements or a transaction, not by a lookup followed by a write.
 */
#include "backend/database.h"

#include <sqlite3.h>

#include <array>
#include <limits>
#include <stdexcept>

#include "backend/sql_query.h"

namespace gameserver {
namespace {

// Each entry brings the schema from version N to N+1; never edit a shipped entry, append one.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE TABLE sessions (
    digest BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_ms INTEGER NOT NULL,
    expires_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_by_account ON sessions(account_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_ms);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    order_no TEXT NOT NULL UNIQUE,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    pay_id TEXT,
    item_name TEXT NOT NULL,
    amount TEXT NOT NULL,
    pay_channel TEXT NOT NULL,
    pay_token_digest BLOB UNIQUE,
    created_ms INTEGER NOT NULL,
    paid_ms INTEGER
);
CREATE INDEX orders_by_account ON orders(account_id, id);
)sql",
    R"sql(
CREATE TABLE replies (
    key_digest BLOB PRIMARY KEY,
    request_mac BLOB NOT NULL,
    claim BLOB NOT NULL,
    expires_ms INTEGER NOT NULL,
    status INTEGER,
    code INTEGER,
    sealed BLOB
) WITHOUT ROWID;
CREATE INDEX replies_by_expiry ON replies(expires_ms);
)sql",
    R"sql(
CREATE INDEX orders_open ON orders(account_id, created_ms) WHERE paid_ms IS NULL;
CREATE INDEX orders_by_activity ON orders(account_id, coalesce(paid_ms, created_ms), id);
)sql",
};

// Indexes both kSqlText and a connection's cached statements, so a new entry must take the same
// place here and in the text array. kSqlCount stays last, as it gives the size of both.
enum Sql {
    kBegin,
    kCommit,
    kRollback,
    kAddAccount,
    kFindAccount,
    kSetHash,
    kRemoveSessionsOfAccount,
    kAddSession,
    kFindSession,
    kRenewSession,
    kRemoveSession,
    kRemoveExpiredSessions,
    kAddOrderWithin,
    kOrdersOf,
    kOrderByToken,
    kMarkPaid,
    kClaimReply,
    kFindReply,
    kFinishReply,
    kReleaseReply,
    kRemoveExpiredReplies,
    kSqlCount
};

// The "?" marks are filled by position: a change to a statement's placeholders or column order
// needs the same change in the method that binds or reads it.
const char* const kSqlText[kSqlCount] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "INSERT INTO accounts (name, password_hash, created_ms) VALUES (?, ?, ?)",
    "SELECT id, name, password_hash FROM accounts WHERE name = ?",
    "UPDATE accounts SET password_hash = ? WHERE id = ?",
    "DELETE FROM sessions WHERE account_id = ?",
    "INSERT INTO sessions (digest, account_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)",
    "SELECT account_id, expires_ms FROM sessions WHERE digest = ?",
    "UPDATE sessions SET expires_ms = ? WHERE digest = ?",
    "DELETE FROM sessions WHERE digest = ?",
    "DELETE FROM sessions WHERE expires_ms <= ?",
    // One statement, so parallel orders of one account cannot pass its cap of open orders.
    "INSERT INTO orders (order_no, account_id, pay_id, item_name, amount, pay_channel, "
    "pay_token_digest, created_ms) SELECT ?, ?, ?, ?, ?, ?, ?, ? WHERE (SELECT COUNT(*) FROM "
    "orders WHERE account_id = ? AND paid_ms IS NULL AND created_ms > ?) < ?",
    // A paid order comes first in the list from the moment it is paid.
    "SELECT order_no, pay_id, item_name, amount, pay_channel, created_ms, paid_ms FROM orders "
    "WHERE account_id = ? ORDER BY coalesce(paid_ms, created_ms) DESC, id DESC LIMIT ?",
    "SELECT order_no, pay_id, item_name, amount, pay_channel, created_ms, paid_ms FROM orders "
    "WHERE pay_token_digest = ?",
    "UPDATE orders SET paid_ms = ? WHERE pay_token_digest = ? AND paid_ms IS NULL",
    // One statement, so two requests with one key cannot both take it; an expired record is
    // taken over as if the key were new.
    "INSERT INTO replies (key_digest, request_mac, claim, expires_ms) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (key_digest) DO UPDATE SET request_mac = excluded.request_mac, "
    "claim = excluded.claim, expires_ms = excluded.expires_ms, status = NULL, code = NULL, "
    "sealed = NULL WHERE replies.expires_ms <= ?",
    "SELECT request_mac, claim, expires_ms, status, code, sealed FROM replies "
    "WHERE key_digest = ?",
    "UPDATE replies SET status = ?, code = ?, sealed = ? "
    "WHERE key_digest = ? AND claim = ? AND status IS NULL",
    "DELETE FROM replies WHERE key_digest = ? AND claim = ? AND status IS NULL",
    "DELETE FROM replies WHERE key_digest IN "
    "(SELECT key_digest FROM replies WHERE expires_ms <= ? LIMIT ?)",
};

// For SQL without parameters. sqlite3_exec() runs every statement in the text, which lets one
// migration hold several.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free below, since SQLite allocated the message.
        std::string what = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error("database: " + what);
    }
}

// A new database file reports version 0, so migrate() then runs every entry.
int schemaVersion(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    return version;
}

void migrate(sqlite3* db, const std::filesystem::path& file) {
    const int latest = static_cast<int>(std::size(kMigrations));
    // Takes the write lock before the version is read. Of two servers starting on one file, the
    // second waits and then finds the schema already migrated.
    exec(db, "BEGIN IMMEDIATE");
    try {
        int version = schemaVersion(db);
        if (version > latest)
            throw std::runtime_error(file.string() + " has schema version " +
                                     std::to_string(version) + ", newer than this server's " +
                                     std::to_string(latest));
        // At version 1 with three entries, this runs entries 1 and 2 and ends at version 3.
        for (; version < latest; ++version) {
            exec(db, kMigrations[version]);
            // The version is part of the transaction, so a rollback undoes it together with the
            // tables.
            exec(db, "PRAGMA user_version = " + std::to_string(version + 1));
        }
        exec(db, "COMMIT");
    } catch (...) {
        // Calls SQLite directly and ignores the result, so a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Relies on the column order shared by the two SELECT statements on orders; a column added to one
// must be added to the other and here.
Order readOrder(const SqlQuery& q) {
    return Order{q.text(0), q.optionalText(1), q.text(2),           q.text(3),
                 q.text(4), q.integer(5),      q.optionalInteger(6)};
}

}  // namespace

struct Database::Connection {
    sqlite3* db = nullptr;
    // Null until query() first needs the statement.
    std::array<sqlite3_stmt*, kSqlCount> statements{};

    // A constructor that throws gets no destructor call, so each failure path here closes the
    // handle itself.
    explicit Connection(const std::filesystem::path& file) {
        // NOMUTEX turns off SQLite's own locking of the connection, so no two threads may use it
        // at once. The Lease ensures this by holding it alone.
        int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails; it carries the message
            // and still has to be closed.
            std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            throw std::runtime_error("cannot open database " + file.string() + ": " + what);
        }
        try {
            // Writers queue behind each other instead of failing with "database is locked".
            sqlite3_busy_timeout(db, 10000);
            // SQLite keeps this setting per connection, so each new one needs it for foreign keys
            // to be enforced.
            exec(db, "PRAGMA foreign_keys = ON");
            // A payment once confirmed must survive a power cut, not only a crash.
            exec(db, "PRAGMA synchronous = FULL");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    ~Connection() {
        // Statements go first, because sqlite3_close() refuses to close while any are left.
        // Finalizing a null one does nothing.
        for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    SqlQuery query(Sql which) {
        // A reference into the array, so the statement prepared below is stored for later calls.
        // There is one per Sql value and connection, so the same query must not be run twice at a
        // time on one Lease.
        sqlite3_stmt*& s = statements[which];
        if (!s && sqlite3_prepare_v3(db, kSqlText[which], -1, SQLITE_PREPARE_PERSISTENT, &s,
                                     nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
        return SqlQuery(s);
    }
};

// A connection borrowed from the pool for one operation.
class Database::Lease {
  public:
    Lease(Database& owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
    // Runs on every way out, exceptions included, so a connection finds its way back to the pool.
    // The Database must outlive the Lease.
    ~Lease() { owner_.release(std::move(c_)); }
    Connection* operator->() { return c_.get(); }

    // Runs `work` inside BEGIN IMMEDIATE ... COMMIT, rolling back if it throws.
    template <class Work>
    void transaction(Work&& work) {
        // Outside the try block, since a BEGIN that failed has left nothing to roll back.
        c_->query(kBegin).run();
        try {
            work();
            // Inside the try block, so a failing commit is rolled back too and the connection does
            // not return with a transaction open.
            c_->query(kCommit).run();
        } catch (...) {
            c_->query(kRollback).run();
            throw;
        }
    }

  private:
    Database& owner_;
    std::unique_ptr<Connection> c_;
};

Database::Database(const std::filesystem::path& file) : file_(file) {
    auto first = std::make_unique<Connection>(file_);
    // WAL mode is recorded in the file, so connections opened later get it without asking. It lets
    // readers go on while one writer works.
    exec(first->db, "PRAGMA journal_mode = WAL");
    migrate(first->db, file_);
    idle_.push_back(std::move(first));
}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const std::string& location) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0)
        throw std::runtime_error("this server was built without PostgreSQL");
    return std::make_unique<Database>(std::filesystem::path(location));
}

int Database::latestSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

Database::Lease Database::acquire() {
    {
        std::lock_guard lock(mutex_);
        // Takes the connection returned last, which is likely to have its statements prepared
        // already.
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // Opened outside the lock, so a slow open does not hold up other borrowers. The pool grows to
    // the highest number of operations that ever ran at once.
    return Lease(*this, std::make_unique<Connection>(file_));
}

void Database::release(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

// There is no lookup beforehand: the UNIQUE column decides, so of two simultaneous registrations
// one gets the id and the other none. The column ignores ASCII case, so "Anna" and "anna" clash.
std::optional<int64_t> Database::addAccount(const std::string& name,
                                            const std::string& password_hash, int64_t now_ms) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    try {
        c->query(kAddAccount).bind(name).bind(password_hash).bind(now_ms).run();
    } catch (const SqlConstraintError&) {
        return std::nullopt;
    }
    // The last row id belongs to the connection, which this Lease still holds, so another thread's
    // insert cannot change it.
    return sqlite3_last_insert_rowid(c->db);
}

std::optional<Account> Database::findAccount(const std::string& name) {
    auto c = acquire();
    SqlQuery q = c->query(kFindAccount);
    q.bind(name);
    if (!q.step()) return std::nullopt;
    // Gives the name as stored, which may differ in case from the one searched for.
    return Account{q.integer(0), q.text(1), q.text(2)};
}

// Leaves the account's sessions alone, unlike changePassword().
void Database::setPasswordHash(int64_t account_id, const std::string& password_hash) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    c->query(kSetHash).bind(password_hash).bind(account_id).run();
}

void Database::changePassword(int64_t account_id, const std::string& password_hash) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    // Both steps take effect together, so a crash between them cannot leave a new password with
    // the old sessions still valid.
    c.transaction([&] {
        c->query(kSetHash).bind(password_hash).bind(account_id).run();
        c->query(kRemoveSessionsOfAccount).bind(account_id).run();
    });
}

void Database::addSession(const std::string& digest, int64_t account_id, int64_t now_ms,
                          int64_t expires_ms) {
    constexpr int64_t kSweepEveryMs = 60 * 1000;
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    // Expired sessions are cleared along with an insert, at most about once a minute: a sweep at
    // 1000000 is followed by none at 1059999 and by the next at 1060000.
    if (now_ms - last_sweep_ms_ >= kSweepEveryMs) {
        c->query(kRemoveExpiredSessions).bind(now_ms).run();
        last_sweep_ms_ = now_ms;
    }
    c->query(kAddSession).bindBlob(digest).bind(account_id).bind(now_ms).bind(expires_ms).run();
}

std::optional<int64_t> Database::sessionAccount(const std::string& digest, int64_t now_ms,
                                                int64_t lifetime_ms) {
    auto c = acquire();
    int64_t account = 0, expires = 0;
    {
        // The inner block ends this query before the same connection is used for a write.
        SqlQuery q = c->query(kFindSession);
        q.bindBlob(digest);
        if (!q.step()) return std::nullopt;
        account = q.integer(0);
        expires = q.integer(1);
    }
    // A session expiring exactly now is over, the same boundary the sweep uses.
    if (expires <= now_ms) {
        std::lock_guard write(write_mutex_);
        c->query(kRemoveSession).bindBlob(digest).run();
        return std::nullopt;
    }
    // Renewing only in the second half of the lifetime spares a write on most requests. With a
    // lifetime of 60000 ms, 30000 left changes nothing, while 29999 left moves the expiry to now
    // plus 60000.
    if (expires - now_ms < lifetime_ms / 2) {
        std::lock_guard write(write_mutex_);
        // An update, so a session removed since it was read above is not brought back.
        c->query(kRenewSession).bind(now_ms + lifetime_ms).bindBlob(digest).run();
    }
    return account;
}

bool Database::addOrder(const NewOrder& n) {
    // No count of open orders can reach this limit, so the cap never applies and false means that
    // the insert hit a constraint.
    return addOrderWithin(n, 0, std::numeric_limits<int64_t>::max()) == OrderAdded::kAdded;
}

Database::OrderAdded Database::addOrderWithin(const NewOrder& n, int64_t open_since_ms,
                                              int64_t max_open) {
    auto c = acquire();
    const Order& o = n.order;
    std::lock_guard write(write_mutex_);
    SqlQuery q = c->query(kAddOrderWithin);
    try {
        // account_id is bound twice, first for the new row and then for the count of open orders.
        q.bind(o.order_no)
            .bind(n.account_id)
            .bindOrNull(o.pay_id)
            .bind(o.item_name)
            .bind(o.amount)
            .bind(o.pay_channel)
            .bindBlobOrNull(n.pay_token_digest)
            .bind(o.created_ms)
            .bind(n.account_id)
            .bind(open_since_ms)
            .bind(max_open)
            .run();
    } catch (const SqlConstraintError&) {
        // The order number and the pay token digest are both UNIQUE, so a clash in either ends
        // here.
        return OrderAdded::kNumberTaken;
    }
    // No row without an error means the cap was reached: with max_open 3 and three open orders, 3
    // < 3 is false and nothing is inserted. Unpaid orders count only if created after
    // open_since_ms.
    return q.changes() > 0 ? OrderAdded::kAdded : OrderAdded::kTooManyOpen;
}

// An order created at 100 and paid at 500 comes before an unpaid one created at 400.
std::vector<Order> Database::ordersOf(int64_t account_id, int64_t limit) {
    auto c = acquire();
    SqlQuery q = c->query(kOrdersOf);
    q.bind(account_id).bind(limit);
    std::vector<Order> orders;
    while (q.step()) orders.push_back(readOrder(q));
    return orders;
}

// Finds paid orders as well; paid_ms in the result tells them apart.
std::optional<Order> Database::orderByPayToken(const std::string& digest) {
    auto c = acquire();
    SqlQuery q = c->query(kOrderByToken);
    q.bindBlob(digest);
    if (!q.step()) return std::nullopt;
    return readOrder(q);
}

bool Database::markPaid(const std::string& digest, int64_t now_ms) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    SqlQuery q = c->query(kMarkPaid);
    q.bind(now_ms).bindBlob(digest).run();
    // The statement matches unpaid orders only, so the first call succeeds and keeps its time. A
    // repeated call returns false, as does an unknown token.
    return q.changes() > 0;
}

bool Database::claimReply(const ReplyClaim& claim) {
    // Each claim adds at most one record and each sweep may drop twice as many as the claims
    // since the last one, so the table never grows beyond a day's worth.
    constexpr int64_t kSweepEveryMs = 60 * 1000;
    constexpr int64_t kSweepEveryClaims = 1000;
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    // The counter stands first so that it goes up on every claim, even when the time alone would
    // start the sweep.
    if (++claims_since_sweep_ >= kSweepEveryClaims ||
        claim.now_ms - last_reply_sweep_ms_ >= kSweepEveryMs) {
        // The limit of 2000 rows bounds how long one claim can hold up the other writers.
        c->query(kRemoveExpiredReplies).bind(claim.now_ms).bind(2 * kSweepEveryClaims).run();
        last_reply_sweep_ms_ = claim.now_ms;
        claims_since_sweep_ = 0;
    }
    SqlQuery q = c->query(kClaimReply);
    q.bindBlob(claim.key_digest)
        .bindBlob(claim.request_mac)
        .bindBlob(claim.claim)
        .bind(claim.expires_ms)
        .bind(claim.now_ms)
        .run();
    // False means that an unexpired record holds the key. With an expiry of 5000, a claim at 4999
    // is refused, while one at 5000 takes the record over and clears its old reply.
    return q.changes() > 0;
}

std::optional<StoredReply> Database::findReply(const std::string& key_digest) {
    auto c = acquire();
    SqlQuery q = c->query(kFindReply);
    q.bindBlob(key_digest);
    if (!q.step()) return std::nullopt;
    // The status is empty while the request that claimed the key is unfinished, so look at it
    // before using the code and the sealed reply.
    return StoredReply{q.blob(0),    q.blob(1), q.integer(2), q.optionalInteger(3),
                       q.integer(4), q.blob(5)};
}

// Succeeds only for the holder of the current claim, and only once. A slow request whose record
// expired and was taken over by another gets false and cannot overwrite the newer one.
bool Database::finishReply(const std::string& key_digest, const std::string& claim, int64_t status,
                           int64_t code, const std::string& sealed) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    SqlQuery q = c->query(kFinishReply);
    q.bind(status).bind(code).bindBlob(sealed).bindBlob(key_digest).bindBlob(claim).run();
    return q.changes() > 0;
}

// Deletes the claim so that the key can be taken again at once. A finished reply, or a record now
// held by another claim, is left as it is.
void Database::releaseReply(const std::string& key_digest, const std::string& claim) {
    auto c = acquire();
    std::lock_guard write(write_mutex_);
    c->query(kReleaseReply).bindBlob(key_digest).bindBlob(claim).run();
}

}  // namespace gameserver
