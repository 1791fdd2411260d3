#pragma once
// Counts failed password checks per account name and per client address in fixed windows, and
// refuses further checks for a key that used up its allowance until its window ends.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gameserver {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    LoginThrottle(std::chrono::seconds window, int64_t account_failures, int64_t address_failures);

    // Before a password check: false while the name or the address has used up its failures.
    // Otherwise the check is counted as a failure at once, so parallel guesses cannot overrun
    // the limit while their hashes are computed.
    bool startAttempt(std::string_view account, std::string_view address, Clock::time_point now);
    // A good password clears the name's count and takes the attempt off the address's.
    void attemptSucceeded(std::string_view account, std::string_view address);

  private:
    struct Window {
        Clock::time_point start;
        int64_t failures = 0;
    };
    using Table = std::unordered_map<std::string, Window>;

    bool exhausted(Table& table, const std::string& key, int64_t limit, Clock::time_point now);
    void count(Table& table, const std::string& key, Clock::time_point now);
    void forgetOldWindows(Clock::time_point now);

    std::chrono::seconds window_;
    int64_t account_failures_;
    int64_t address_failures_;
    std::mutex mutex_;
    Table accounts_;
    Table addresses_;
};

}  // namespace gameserver
