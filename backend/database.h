#pragma once
// Everything the server keeps: accounts, sessions, orders with their pay tokens and delivery,
// the replies kept for repeats and the throttles' counters. The embedded SQLite file (WAL mode, so
// readers never wait for the writer) or a PostgreSQL database that any number of servers share; the
// same operations and schema versions on both. One connection per worker at a time, each with its
// statements prepared once.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/sql_query.h"

namespace gameserver {

struct Account {
    int64_t id = 0;
    std::string name;
    std::string password_hash;
};

struct Order {
    std::string order_no;
    std::optional<std::string> pay_id;  // none for orders sold through another storefront
    std::string item_name;
    std::string amount;
    std::string pay_channel;
    int64_t created_ms = 0;
    std::optional<int64_t> paid_ms;  // none while unpaid
};

struct NewOrder {
    Order order;
    int64_t account_id = 0;
    std::optional<std::string> pay_token_digest;               // none: no pay page
    std::optional<std::string> session_digest = std::nullopt;  // the session that ordered it
    std::optional<std::string> device_id = std::nullopt;       // the device that ordered it
};

// The device a poll of "/orderList" comes from.
struct OrderPoller {
    std::string device;
    // It acknowledges each paid order once its credit is saved. A game that does not (one that
    // names no device) has the orders of one poll counted as delivered at its next poll.
    bool acknowledges = true;
};

// How the paid orders of an account reach one game.
struct DeliveryRules {
    // A device that has not polled for this long is gone: its paid, unacknowledged orders go to
    // the next device of the account that polls.
    int64_t release_ms = int64_t{30} * 86400 * 1000;
    // Unpaid orders younger than this (made after now minus this) are open.
    int64_t open_ms = int64_t{86400} * 1000;
    // Orders listed at most.
    int64_t limit = 100;
};

// A request with an Idempotency-Key, taken before it is carried out.
struct ReplyClaim {
    std::string key_digest;   // the key itself is never stored
    std::string request_mac;  // what the key was first sent with (path and body)
    std::string claim;        // random id of this run of the request
    int64_t now_ms = 0;
    int64_t expires_ms = 0;
};

// What is kept of a claimed key.
struct StoredReply {
    std::string request_mac;
    std::string claim;
    int64_t expires_ms = 0;
    std::optional<int64_t> status;  // HTTP status; none while the first request is carried out
    int64_t code = 0;               // the reply's "code"
    std::string sealed;             // the reply's body, encrypted
};

class Database {
  public:
    // Opens or creates the file and brings its schema up to date. Throws std::runtime_error when
    // the file cannot be opened or was written by a newer server.
    explicit Database(const std::filesystem::path& file);
    // A "postgresql://" or "postgres://" connection string opens that PostgreSQL database;
    // anything else is the path of a SQLite file.
    static std::unique_ptr<Database> open(const std::string& location);
    static bool isPostgres(const std::string& location);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The schema version this server writes.
    static int latestSchemaVersion();

    // None when the name is taken (names compare without ASCII case).
    std::optional<int64_t> addAccount(const std::string& name, const std::string& password_hash,
                                      int64_t now_ms);
    std::optional<Account> findAccount(const std::string& name);
    // The name of an account that a reader could not tell from `name` (the same TR39 skeleton,
    // where one of the two holds a character beyond ASCII); none when there is none.
    std::optional<std::string> lookAlikeAccount(const std::string& name);
    void setPasswordHash(int64_t account_id, const std::string& password_hash);
    // New hash, the end of every session of the account and of every device token but
    // `kept_device_token` (a digest; empty: none kept), in one transaction.
    void changePassword(int64_t account_id, const std::string& password_hash,
                        const std::string& kept_device_token = {});

    // A device token (its digest) given to a device of the account at a login. An account
    // keeps its newest kDeviceTokensPerAccount; older ones end.
    void addDeviceToken(const std::string& digest, int64_t account_id, int64_t now_ms);
    // The account whose device holds the token of this digest.
    std::optional<int64_t> deviceTokenAccount(const std::string& digest);
    static constexpr int64_t kDeviceTokensPerAccount = 20;

    // Also drops expired sessions, at most once a minute.
    void addSession(const std::string& digest, int64_t account_id, int64_t now_ms,
                    int64_t expires_ms);
    // The account of a live session. A session with less than half of `lifetime_ms` left is
    // renewed to a full lifetime; an expired one is removed.
    std::optional<int64_t> sessionAccount(const std::string& digest, int64_t now_ms,
                                          int64_t lifetime_ms);

    // False when the order number or the pay token is already in use; no cap on open orders.
    bool addOrder(const NewOrder& order);
    enum class OrderAdded { kAdded, kNumberTaken, kTooManyOpen };
    // The same, unless the account holds `max_open` unpaid orders made after `open_since_ms`.
    OrderAdded addOrderWithin(const NewOrder& order, int64_t open_since_ms, int64_t max_open);
    // The orders one poll of "/orderList" by a session lists, or none when the session is
    // unknown or expired (kept live as sessionAccount does): the paid, unacknowledged orders of
    // the polling device, newest payment first, then the account's unpaid orders, newest first.
    // A paid order is bound to the device that ordered it; one bound to no device (ordered by a
    // game that names none, or before devices were kept) is bound to the first device that
    // polls, and one whose device is gone (silent for rules.release_ms) to the next device that
    // polls. It is listed on every poll of its device until it is acknowledged. Changes nothing
    // (and writes nothing) while the account has no paid order waiting and no open one.
    std::optional<std::vector<Order>> pollOrders(const std::string& session_digest,
                                                 const OrderPoller& poller, int64_t now_ms,
                                                 int64_t lifetime_ms, const DeliveryRules& rules);
    // Marks the paid orders of the session's account among `order_nos` delivered; the number
    // newly marked, or none when the session is unknown or expired. Numbers of other accounts,
    // unknown, unpaid or already marked ones are passed over.
    std::optional<int64_t> acknowledgeOrders(const std::string& session_digest,
                                             const std::vector<std::string>& order_nos,
                                             int64_t now_ms, int64_t lifetime_ms);
    // Where an order stands on its way to a game; none for an unknown number.
    struct Delivery {
        std::optional<std::string> device;  // the device it is bound to
        bool delivered = false;             // acknowledged
    };
    std::optional<Delivery> deliveryOf(const std::string& order_no);
    std::optional<Order> orderByPayToken(const std::string& digest);
    // Marks an unpaid order paid; false when it was paid already or does not exist.
    bool markPaid(const std::string& digest, int64_t now_ms);

    // Takes the key for a request about to be carried out: true when it was free or its record
    // had expired, false while another request holds it. Every so often also drops a bounded
    // batch of expired records.
    bool claimReply(const ReplyClaim& claim);
    std::optional<StoredReply> findReply(const std::string& key_digest);
    // Keeps the reply of a claim; false when the claim no longer holds the key.
    bool finishReply(const std::string& key_digest, const std::string& claim, int64_t status,
                     int64_t code, const std::string& sealed);
    // Frees the key of a claim whose request was not carried out.
    void releaseReply(const std::string& key_digest, const std::string& claim);

    // Counters in fixed windows that every server on the database shares (login failures,
    // registrations per address), each a row keyed by a digest the caller makes.
    // The events of each counter's current window, in one statement for up to three; 0 once
    // its window has ended. A window of `window_ms` that ends later than one starting now would
    // (the window was made shorter since) has ended too.
    std::vector<int64_t> windowEvents(const std::vector<std::string>& counters, int64_t now_ms,
                                      int64_t window_ms);
    // One event more; a counter whose window has ended starts one of `window_ms` at `now_ms`.
    // False, and nothing counted, while the window holds `limit` events already. Every so often
    // also drops a bounded batch of ended windows.
    bool countInWindow(const std::string& counter, int64_t now_ms, int64_t window_ms,
                       int64_t limit = std::numeric_limits<int64_t>::max());
    // One event fewer in the counter's window, if it still runs and holds one.
    void uncountInWindow(const std::string& counter, int64_t now_ms);
    // Forgets the counter's window.
    void clearWindow(const std::string& counter);

    struct Backend;

  private:
    class Lease;
    class WriteLock;
    explicit Database(std::unique_ptr<Backend> backend);
    Lease acquire();
    void release(std::unique_ptr<SqlConnection> connection);
    struct SessionRecord {
        int64_t account = 0;
        int64_t expires_ms = 0;
    };
    // The session's record as stored, live or not; none for an unknown digest.
    static std::optional<SessionRecord> findSession(Lease& c, const std::string& digest);
    // Whether a session whose record expires at `expires_ms` is live; ends an expired one and
    // renews one with less than half of `lifetime_ms` left.
    bool keepSession(Lease& c, const std::string& digest, int64_t expires_ms, int64_t now_ms,
                     int64_t lifetime_ms);
    // Records that `device` of the account was seen at `now_ms`, unless it was within `every_ms`.
    static void seeDevice(Lease& c, int64_t account_id, const std::string& device, int64_t now_ms,
                          int64_t every_ms);

    std::unique_ptr<Backend> backend_;
    std::mutex mutex_;  // guards idle_
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    // SQLite lets one writer in at a time and makes the others sleep and retry; queueing them
    // here instead keeps writes back to back. PostgreSQL takes writers at once (rows are locked
    // where it matters), so this is held only for SQLite.
    std::mutex write_mutex_;
    // When expired rows were last dropped, per server.
    std::mutex sweep_mutex_;
    int64_t last_sweep_ms_ = 0;         // under sweep_mutex_
    int64_t last_reply_sweep_ms_ = 0;   // under sweep_mutex_
    int64_t claims_since_sweep_ = 0;    // under sweep_mutex_
    int64_t last_window_sweep_ms_ = 0;  // under sweep_mutex_
    int64_t events_since_sweep_ = 0;    // under sweep_mutex_
};

}  // namespace gameserver
