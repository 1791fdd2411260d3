#pragma once
// Counts failed password checks in fixed windows and refuses further checks once an allowance
// is used up, until its window ends: per account name from one client address (so guesses from
// one place do not lock the owner out elsewhere), per account name from all addresses together
// (a larger bound, against guesses spread over many addresses) and per client address (against
// one address trying a password on many names). Only a check that fails counts; so that
// parallel guesses cannot overrun an allowance while their hashes are computed, checks run at
// once only as far as their failures would still fit, and the others wait their turn (a
// bounded number per name and per address).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/wall_clock.h"

namespace gameserver {

// Whose failures one password check counts under.
struct ThrottleKeys {
    std::string account;  // the name's key (backend/name_key.h), as the accounts table has it
    std::string address;  // the client address
};

// Failures within the current window of each counter; a window that ended counts none.
struct FailureCounts {
    int64_t pair = 0;     // this account name from this address
    int64_t account = 0;  // this account name from every address
    int64_t address = 0;  // every name from this address
};

// Where the failure counters live. The throttle calls it from several threads at once and never
// while it holds its own lock (a database call must not hold every other login up), so a store
// guards its own state; a store that several servers share (a database table keyed by counter,
// with its window's start and count) makes each call one statement, and the windows are then
// Unix milliseconds (`now_ms`) that every server agrees on.
class FailureStore {
  public:
    virtual ~FailureStore() = default;
    virtual FailureCounts failures(const ThrottleKeys& keys, int64_t now_ms) = 0;
    // One failed check: each of the three counters one more; a counter whose window had ended
    // starts a new one at `now_ms`.
    virtual void addFailure(const ThrottleKeys& keys, int64_t now_ms) = 0;
    // A check that passed: the owner is back at that address, and the failures before from
    // there no longer hold the name there. The other counters keep theirs.
    virtual void clearPair(const ThrottleKeys& keys) = 0;
};

// The counters in this process's memory (a restart clears them): one server on its own.
class MemoryFailureStore : public FailureStore {
  public:
    explicit MemoryFailureStore(std::chrono::milliseconds window) : window_ms_(window.count()) {}
    FailureCounts failures(const ThrottleKeys& keys, int64_t now_ms) override;
    void addFailure(const ThrottleKeys& keys, int64_t now_ms) override;
    void clearPair(const ThrottleKeys& keys) override;

  private:
    struct Window {
        int64_t start_ms = 0;
        int64_t failures = 0;
    };
    using Table = std::unordered_map<std::string, Window>;
    int64_t count(const Table& table, const std::string& key, int64_t now_ms) const;
    void add(Table& table, const std::string& key, int64_t now_ms);

    int64_t window_ms_;
    std::mutex mutex_;  // guards the tables
    Table pairs_;
    Table accounts_;
    Table addresses_;
};

struct ThrottleLimits {
    std::chrono::seconds window{900};
    int64_t pair_failures = 5;       // per account name from one address
    int64_t account_failures = 100;  // per account name from all addresses
    int64_t address_failures = 50;   // per address over all names
    int64_t waiting_checks = 8;      // checks waiting their turn per name or address
};

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    // No store: the counters are kept in memory.
    explicit LoginThrottle(ThrottleLimits limits, std::unique_ptr<FailureStore> store = nullptr,
                           WallClock clock = nowMs);

    // One password check under way. Its end, failed() or succeeded(), frees its place; a check
    // left without either (it threw) counts as neither.
    class Check {
      public:
        Check(Check&& other) noexcept;
        Check& operator=(Check&&) = delete;
        ~Check();
        void failed();
        void succeeded();

      private:
        friend class LoginThrottle;
        Check(LoginThrottle& throttle, ThrottleKeys keys);
        LoginThrottle* throttle_;
        ThrottleKeys keys_;
    };

    // Why a check was not given: an allowance is used up (guesses were wrong), or too many
    // checks of the name or the address wait already (nothing was wrong: they came at once).
    enum class Refused { kLocked, kBusy };

    // Before a password check: none while one of its allowances is used up, or while too many
    // checks of the name or the address wait already, and then `refused` (when given) says
    // which. Otherwise waits until the check's failure could no longer pass an allowance, and
    // gives the check. A check from a known device (`device`: `address` then names the device's
    // token, not a network) is held to the allowances of the name from that device and of the
    // device alone: guesses of strangers at the name, or from the device's network, cannot lock
    // its owner out.
    std::optional<Check> startCheck(std::string_view account, std::string_view address,
                                    Refused* refused = nullptr, bool device = false);

  private:
    // Checks of one counter under way, and waiting for their turn.
    struct Load {
        int64_t running = 0;
        int64_t waiting = 0;
    };
    using Loads = std::unordered_map<std::string, Load>;
    struct Held {
        Load& pair;
        Load& account;
        Load& address;
    };

    Held loads(const ThrottleKeys& keys);
    void release(const ThrottleKeys& keys);
    void finish(const ThrottleKeys& keys, int outcome);
    // The store's counts, read with `lock` (on mutex_) let go meanwhile; read again while
    // writes landed during the read, which it may have missed.
    FailureCounts failures(const ThrottleKeys& keys, std::unique_lock<std::mutex>& lock);

    ThrottleLimits limits_;
    std::unique_ptr<FailureStore> store_;
    WallClock clock_;
    std::mutex mutex_;
    // Held while a failure or a clear is written (never with mutex_): see finish().
    std::mutex write_mutex_;
    std::condition_variable finished_;
    // Store writes that have landed. A check that ends stays counted as running until its
    // write has landed, so every failure is in the store or in the running counts.
    uint64_t writes_ = 0;
    Loads pairs_;
    Loads accounts_;
    Loads addresses_;
};

}  // namespace gameserver
