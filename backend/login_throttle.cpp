#include "backend/login_throttle.h"

#include <algorithm>
#include <cctype>

namespace gameserver {
namespace {

// Names compare without ASCII case, as the accounts table does.
std::string accountKey(std::string_view account) {
    std::string key(account);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// Past this many keys, windows that have ended are dropped so the tables stay small.
constexpr std::size_t kTidyAbove = 10000;

}  // namespace

LoginThrottle::LoginThrottle(std::chrono::seconds window, int64_t account_failures,
                             int64_t address_failures)
    : window_(window), account_failures_(account_failures), address_failures_(address_failures) {}

bool LoginThrottle::exhausted(Table& table, const std::string& key, int64_t limit,
                              Clock::time_point now) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (now - it->second.start >= window_) {
        table.erase(it);
        return false;
    }
    return it->second.failures >= limit;
}

void LoginThrottle::count(Table& table, const std::string& key, Clock::time_point now) {
    auto [it, fresh] = table.try_emplace(key, Window{now, 0});
    if (!fresh && now - it->second.start >= window_) it->second = Window{now, 0};
    ++it->second.failures;
}

void LoginThrottle::forgetOldWindows(Clock::time_point now) {
    for (Table* table : {&accounts_, &addresses_}) {
        if (table->size() <= kTidyAbove) continue;
        std::erase_if(*table,
                      [&](const auto& entry) { return now - entry.second.start >= window_; });
    }
}

bool LoginThrottle::startAttempt(std::string_view account, std::string_view address,
                                 Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::string name = accountKey(account);
    std::string from(address);
    bool name_spent = exhausted(accounts_, name, account_failures_, now);
    bool address_spent = exhausted(addresses_, from, address_failures_, now);
    if (name_spent || address_spent) return false;
    count(accounts_, name, now);
    count(addresses_, from, now);
    forgetOldWindows(now);
    return true;
}

void LoginThrottle::attemptSucceeded(std::string_view account, std::string_view address) {
    std::lock_guard lock(mutex_);
    accounts_.erase(accountKey(account));
    auto it = addresses_.find(std::string(address));
    if (it != addresses_.end() && it->second.failures > 0) --it->second.failures;
}

}  // namespace gameserver
