/*
 * Keeps the counts of failed password checks and of rate-limited events in the database's window
 * counters. Each method first turns its input into digest keys, so a count is found again only if
 * every caller builds the key through counterKey with the same kind and parts. Windows, limits and
 * expiry are left to Database.
 */
#include "backend/db_failure_store.h"

#include <vector>

#include "backend/secret_token.h"

namespace gameserver {
namespace {

// The three counters of one password check.
struct Counters {
    std::string pair;
    std::string account;
    std::string address;
};

Counters countersOf(const ThrottleKeys& keys) {
    return Counters{counterKey("login-pair", keys.account, keys.address),
                    counterKey("login-account", keys.account),
                    counterKey("login-address", keys.address)};
}

}  // namespace

std::string counterKey(std::string_view kind, std::string_view first, std::string_view second) {
    // Lengths first, so no two (kind, first, second) give one text.
    std::string text = std::to_string(kind.size()) + ":" + std::to_string(first.size()) + ":";
    // The second part needs no length, being whatever remains: "login-pair", "bob" and "::1" give
    // "10:3:login-pairbob::1".
    text.append(kind).append(first).append(second);
    return tokenDigest(text);
}

FailureCounts DatabaseFailureStore::failures(const ThrottleKeys& keys, int64_t now_ms) {
    Counters c = countersOf(keys);
    const std::vector<int64_t> events = database_.windowEvents(
        {std::move(c.pair), std::move(c.account), std::move(c.address)}, now_ms, window_ms_);
    // Events come back in the order the counters were passed: pair, account, address.
    return FailureCounts{events[0], events[1], events[2]};
}

// Passes no limit, so the result of countInWindow needs no look.
void DatabaseFailureStore::addFailure(const ThrottleKeys& keys, int64_t now_ms) {
    const Counters c = countersOf(keys);
    for (const std::string* counter : {&c.pair, &c.account, &c.address})
        database_.countInWindow(*counter, now_ms, window_ms_);
}

// The account and address counters keep their events.
void DatabaseFailureStore::clearPair(const ThrottleKeys& keys) {
    database_.clearWindow(countersOf(keys).pair);
}

bool DatabaseRateLimit::take(std::string_view key, int64_t now_ms) {
    return database_.countInWindow(counterKey(kind_, key), now_ms, window_ms_, limit_);
}

void DatabaseRateLimit::giveBack(std::string_view key, int64_t now_ms) {
    database_.uncountInWindow(counterKey(kind_, key), now_ms);
}

}  // namespace gameserver
