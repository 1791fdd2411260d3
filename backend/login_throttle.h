#pragma once
// Counts failed password checks per account name and per client address in fixed windows, and
// refuses further checks for a key that used up its allowance until its window ends. Only a
// check that fails counts; so that parallel guesses cannot overrun the allowance while their
// hashes are computed, checks run at once per key only as far as their failures would still fit
// it, and the others wait their turn (a bounded number per key).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gameserver {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    LoginThrottle(std::chrono::seconds window, int64_t account_failures, int64_t address_failures,
                  int64_t waiting_checks = 8);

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
        Check(LoginThrottle& throttle, std::string account, std::string address);
        LoginThrottle* throttle_;
        std::string account_;
        std::string address_;
    };

    // Before a password check: none while the name or the address has used up its failures,
    // or while too many checks for it wait already. Otherwise waits until the check's failure
    // could no longer pass either allowance, and gives the check.
    std::optional<Check> startCheck(std::string_view account, std::string_view address);

  private:
    struct Key {
        Clock::time_point start;
        int64_t failures = 0;
        int64_t running = 0;
        int64_t waiting = 0;
    };
    using Table = std::unordered_map<std::string, Key>;

    Key& key(Table& table, const std::string& name, Clock::time_point now);
    void finish(const std::string& account, const std::string& address, int outcome);
    void forgetOldWindows(Clock::time_point now);

    std::chrono::seconds window_;
    int64_t account_failures_;
    int64_t address_failures_;
    int64_t waiting_checks_;
    std::mutex mutex_;
    std::condition_variable finished_;
    Table accounts_;
    Table addresses_;
};

// At most `limit` events per key in fixed windows, for requests whose cost is bounded per
// client address (registrations).
class RateLimit {
  public:
    RateLimit(std::chrono::seconds window, int64_t limit) : window_(window), limit_(limit) {}
    // Counts one event of `key`; false, and not counted, once the window's allowance is spent.
    bool take(const std::string& key, LoginThrottle::Clock::time_point now);

  private:
    std::chrono::seconds window_;
    int64_t limit_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::pair<LoginThrottle::Clock::time_point, int64_t>> keys_;
};

}  // namespace gameserver
