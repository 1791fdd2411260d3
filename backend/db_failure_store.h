#pragma once
// The throttles' counters in the database, so that servers sharing one count every guess and
// registration once, whichever of them it reached, and a restart forgets none. A counter is
// kept under a digest of what it counts (a name, an address): the table holds no name or
// address in the clear, and its keys have one size.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/database.h"
#include "backend/login_throttle.h"

namespace gameserver {

// The key of one counter: what it counts (`kind`) and whose (`parts`, in order), as a digest
// no other kind or parts share.
std::string counterKey(std::string_view kind, std::string_view first, std::string_view second = {});

class DatabaseFailureStore : public FailureStore {
  public:
    DatabaseFailureStore(Database& database, std::chrono::milliseconds window)
        : database_(database), window_ms_(window.count()) {}
    FailureCounts failures(const ThrottleKeys& keys, int64_t now_ms) override;
    void addFailure(const ThrottleKeys& keys, int64_t now_ms) override;
    void clearPair(const ThrottleKeys& keys) override;

  private:
    Database& database_;
    int64_t window_ms_;
};

// At most `limit` events per key in fixed windows, counted in the database (registrations per
// client address).
class DatabaseRateLimit {
  public:
    DatabaseRateLimit(Database& database, std::string kind, std::chrono::seconds window,
                      int64_t limit)
        : database_(database),
          kind_(std::move(kind)),
          window_ms_(std::chrono::milliseconds(window).count()),
          limit_(limit) {}
    // Counts one event of `key`; false, and not counted, once the window's allowance is spent.
    bool take(std::string_view key, int64_t now_ms);
    // Gives back an event taken for something that then was not done.
    void giveBack(std::string_view key, int64_t now_ms);

  private:
    Database& database_;
    std::string kind_;
    int64_t window_ms_;
    int64_t limit_;
};

}  // namespace gameserver
