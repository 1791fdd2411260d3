#pragma once
// Settings of the game server: one JSON file, every key optional.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "backend/client_address.h"

namespace gameserver {

struct ServerConfig {
    // Sessions stay valid this long after their last renewal; a session in use is renewed once
    // less than half of this remains, so an open game keeps its session.
    int64_t session_expiry_seconds = 86400;

    // Failed password checks allowed within one window: per account name from one client
    // address, per account name from all addresses together (guesses spread over many
    // addresses), and per client address over all names.
    int64_t throttle_window_seconds = 900;
    int64_t throttle_account_failures = 5;
    int64_t throttle_account_total_failures = 100;
    int64_t throttle_address_failures = 50;

    // Largest request body taken; larger ones get HTTP 413.
    int64_t body_limit_bytes = 8192;

    // The first reply to a request with an Idempotency-Key is kept this long and answers every
    // repeat of the key. A repeat that arrives while the first is still being carried out waits
    // up to idempotency_wait_ms for its reply before it is told to try again.
    int64_t idempotency_expiry_seconds = 86400;
    int64_t idempotency_wait_ms = 10000;

    // The "paymentStatus" numbers; the paid one must equal the game's paid_status.
    int64_t payment_status_unpaid = 0;
    int64_t payment_status_paid = 1;

    // Argon2id cost of a password hash (libsodium's interactive level).
    int64_t argon2_opslimit = 2;
    int64_t argon2_memlimit = int64_t{64} * 1024 * 1024;
    // Password hashes computed at once; each holds argon2_memlimit bytes. 0: half of the cores,
    // which leaves the rest to the connections and the database, and lets two instances share a
    // machine without each taking every core (with more, set it to cores / instances).
    int64_t hash_concurrency = 0;
    // Password checks and registrations that may wait for a thread, and as many for a hash slot;
    // any more are refused at once with HTTP 503 rather than answered after the client gave up.
    int64_t hash_queue_limit = 64;
    // Password checks and registrations one client address may have queued or running at once
    // (0: a quarter of the hash slots, at least 2); its further ones wait in a line of its own
    // (at most hash_queue_limit, past it "code" 429 to try again shortly).
    int64_t hash_share_per_address = 0;

    // Connections are served by a few I/O threads (0: up to 4, one per core); database work runs
    // on worker_threads, password checks and registrations on pools of their own. A request
    // finding work_queue_limit requests of its kind waiting gets HTTP 503.
    int64_t io_threads = 0;
    // 0: chosen by the database (see databaseThreads()).
    int64_t worker_threads = 0;
    int64_t work_queue_limit = 4096;
    // An idle connection is closed after keep_alive_seconds; keep-alive keeps the TLS handshake
    // off the poll path.
    int64_t keep_alive_seconds = 10;
    int64_t keep_alive_max_requests = 100000;
    // From its first byte a request's header must arrive within header_timeout_seconds (the TLS
    // handshake of a new connection too), its body within body_timeout_seconds.
    int64_t header_timeout_seconds = 10;
    int64_t body_timeout_seconds = 10;
    // Open connections: in all (over it a newcomer gets HTTP 503) and per client address (over
    // it the connection is closed unanswered).
    int64_t max_connections = 10000;
    int64_t connections_per_address = 100;
    // Larger request headers get HTTP 431.
    int64_t max_header_fields = 64;
    int64_t max_header_bytes = 16384;

    // Password checks run at once per account name and per address only while their failures
    // could not pass the limits above; further checks wait their turn, up to this many per name
    // or address, and beyond that get 429.
    int64_t throttle_waiting_checks = 8;

    // Registrations per client address within one window.
    int64_t register_window_seconds = 3600;
    int64_t register_address_limit = 20;

    // Unpaid orders younger than open_order_seconds an account may hold; "/orderList" lists at
    // most order_list_limit orders, the most recently paid or created first.
    int64_t open_orders_per_account = 20;
    int64_t open_order_seconds = 86400;
    int64_t order_list_limit = 100;
    // A device that has not polled "/orderList" for this long is gone: its paid orders that it
    // never acknowledged go to the account's next device that polls.
    int64_t order_release_seconds = int64_t{30} * 86400;

    // Coin packs that may be ordered, with their price; the game must send this price.
    std::map<std::string, std::string> packs = {
        {"COIN_5000", "499"},
        {"COIN_10000", "999"},
        {"COIN_20000", "1999"},
        {"COIN_150000", "14999"},
    };
    // The item name an order of a pack gets; a pack not named here is named by its id.
    std::map<std::string, std::string> pack_names = {
        {"COIN_5000", "COIN 5000"},
        {"COIN_10000", "COIN 10000"},
        {"COIN_20000", "COIN 20000"},
        {"COIN_150000", "COIN 150000"},
    };

    // Address players reach this server at (pay links and the printed base), e.g.
    // "https://games.example.com"; empty: the listening address.
    std::string public_url;

    // The database: a "postgresql://" connection string, or empty for the SQLite file in the
    // data folder.
    std::string database;

    // Where the access log goes: a file appended to, or empty for standard output.
    std::string access_log;

    // The web build of the game (`make web` writes build-web/), served at "/play" from this
    // folder; empty: no game at "/play".
    std::string play_dir;

    // Proxies in front of this server (nginx): from these peers alone the client address of a
    // request is read from X-Forwarded-For, and they are not held to connections_per_address,
    // since one carries many players. Empty: every peer is the client itself.
    TrustedProxies trusted_proxies;

    // Reads `doc` over the defaults; throws std::invalid_argument naming the first bad key.
    static ServerConfig fromJson(const nlohmann::json& doc);
    // Reads a settings file; throws std::invalid_argument on an unreadable or bad file.
    static ServerConfig load(const std::filesystem::path& file);

    // Hash concurrency with 0 resolved to half of the cores (at least one).
    unsigned hashThreads() const;
    // hash_share_per_address with 0 resolved.
    unsigned hashSharePerAddress() const;
    // I/O threads with 0 resolved.
    unsigned ioThreads() const;
    // Database threads with 0 resolved. SQLite answers from memory in microseconds, and more
    // threads than cores only queue on its shared-memory lock: one per core, 2 to 4. A
    // PostgreSQL request waits a network round trip, so 16 keep its server busy.
    unsigned databaseThreads() const;
    // The item name of a pack in `packs`.
    std::string packName(const std::string& pack_id) const;
};

}  // namespace gameserver
