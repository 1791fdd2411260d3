#pragma once
// The players the game-server benchmarks poll for: each with a session and two coin orders, one
// of them paid long ago, credited and acknowledged already, so a
// measured poll is the steady state of a player who has bought before, not a purchase landing.
#include <cstdint>
#include <string>

#include "backend/database.h"
#include "backend/secret_token.h"

namespace bench {

// Adds player `i` with the password hash `hash`; returns the session id its polls send.
inline std::string seedPlayer(gameserver::Database& db, int i, const std::string& hash,
                              int64_t now_ms) {
    constexpr int64_t kDay = int64_t{86400} * 1000;
    const int64_t id = *db.addAccount("player" + std::to_string(i), hash, now_ms);
    const std::string session = gameserver::randomToken();
    const std::string digest = gameserver::tokenDigest(session);
    db.addSession(digest, id, now_ms, now_ms + kDay);
    std::string paid;
    for (int k = 0; k < 2; ++k) {
        const std::string token = gameserver::tokenDigest(gameserver::randomToken());
        gameserver::NewOrder order;
        order.order = {"ORD" + gameserver::randomToken(12),
                       "COIN_5000",
                       "COIN 5000",
                       "499",
                       "googlepay",
                       now_ms,
                       std::nullopt};
        order.account_id = id;
        order.pay_token_digest = token;
        db.addOrder(order);
        if (k == 0) {
            db.markPaid(token, now_ms);
            paid = order.order.order_no;
        }
    }
    db.acknowledgeOrders(digest, {paid}, now_ms, kDay);
    return session;
}

}  // namespace bench
