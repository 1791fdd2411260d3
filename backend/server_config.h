#pragma once
// Settings of the game server: one JSON file, every key optional.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace gameserver {

struct ServerConfig {
    // Sessions stay valid this long after their last renewal; a session in use is renewed once
    // less than half of this remains, so an open game keeps its session.
    int64_t session_expiry_seconds = 86400;

    // Failed password checks allowed per account name and per client address within one window.
    int64_t throttle_window_seconds = 900;
    int64_t throttle_account_failures = 5;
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
    int64_t argon2_memlimit = 64 * 1024 * 1024;
    // Password hashes computed at once; each holds argon2_memlimit bytes. 0: one per core.
    int64_t hash_concurrency = 0;

    // Every connection held open by a client keeps one worker, so the pool bounds the number of
    // players connected at once; keep-alive keeps the TLS handshake off the poll path.
    int64_t worker_threads = 256;
    int64_t keep_alive_seconds = 10;
    int64_t keep_alive_max_requests = 100000;

    // Coin packs that may be ordered, with their price; the game must send this price.
    std::map<std::string, std::string> packs = {
        {"COIN_5000", "499"},
        {"COIN_10000", "999"},
        {"COIN_20000", "1999"},
        {"COIN_150000", "14999"},
    };

    // Address players reach this server at (pay links and the printed base), e.g.
    // "https://games.example.com"; empty: the listening address.
    std::string public_url;

    // Where the access log goes: a file appended to, or empty for standard output.
    std::string access_log;

    // Reads `doc` over the defaults; throws std::invalid_argument naming the first bad key.
    static ServerConfig fromJson(const nlohmann::json& doc);
    // Reads a settings file; throws std::invalid_argument on an unreadable or bad file.
    static ServerConfig load(const std::filesystem::path& file);

    // Hash concurrency with 0 resolved to the number of cores.
    unsigned hashThreads() const;
};

}  // namespace gameserver
