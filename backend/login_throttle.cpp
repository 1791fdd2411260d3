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

// Past this many keys, idle keys whose windows have ended are dropped so the tables stay small.
constexpr std::size_t kTidyAbove = 10000;

enum Outcome { kAbandoned, kFailed, kSucceeded };

}  // namespace

LoginThrottle::LoginThrottle(std::chrono::seconds window, int64_t account_failures,
                             int64_t address_failures, int64_t waiting_checks)
    : window_(window),
      account_failures_(account_failures),
      address_failures_(address_failures),
      waiting_checks_(waiting_checks) {}

LoginThrottle::Check::Check(LoginThrottle& throttle, std::string account, std::string address)
    : throttle_(&throttle), account_(std::move(account)), address_(std::move(address)) {}

LoginThrottle::Check::Check(Check&& other) noexcept
    : throttle_(other.throttle_),
      account_(std::move(other.account_)),
      address_(std::move(other.address_)) {
    other.throttle_ = nullptr;
}

LoginThrottle::Check::~Check() {
    if (throttle_) throttle_->finish(account_, address_, kAbandoned);
}

void LoginThrottle::Check::failed() {
    if (throttle_) throttle_->finish(account_, address_, kFailed);
    throttle_ = nullptr;
}

void LoginThrottle::Check::succeeded() {
    if (throttle_) throttle_->finish(account_, address_, kSucceeded);
    throttle_ = nullptr;
}

LoginThrottle::Key& LoginThrottle::key(Table& table, const std::string& name,
                                       Clock::time_point now) {
    auto [it, fresh] = table.try_emplace(name, Key{now});
    if (!fresh && now - it->second.start >= window_) {
        it->second.start = now;
        it->second.failures = 0;
    }
    return it->second;
}

void LoginThrottle::forgetOldWindows(Clock::time_point now) {
    for (Table* table : {&accounts_, &addresses_}) {
        if (table->size() <= kTidyAbove) continue;
        std::erase_if(*table, [&](const auto& entry) {
            const Key& k = entry.second;
            return k.running == 0 && k.waiting == 0 && now - k.start >= window_;
        });
    }
}

std::optional<LoginThrottle::Check> LoginThrottle::startCheck(std::string_view account,
                                                              std::string_view address) {
    const std::string name = accountKey(account);
    const std::string from(address);
    std::unique_lock lock(mutex_);
    bool counted_waiting = false;
    while (true) {
        const Clock::time_point now = Clock::now();
        Key& a = key(accounts_, name, now);
        Key& b = key(addresses_, from, now);
        auto stopWaiting = [&] {
            if (!counted_waiting) return;
            --a.waiting;
            --b.waiting;
        };
        if (a.failures >= account_failures_ || b.failures >= address_failures_) {
            stopWaiting();
            return std::nullopt;
        }
        if (a.failures + a.running < account_failures_ &&
            b.failures + b.running < address_failures_) {
            stopWaiting();
            ++a.running;
            ++b.running;
            forgetOldWindows(now);
            return Check(*this, name, from);
        }
        if (!counted_waiting) {
            if (a.waiting >= waiting_checks_ || b.waiting >= waiting_checks_) return std::nullopt;
            ++a.waiting;
            ++b.waiting;
            counted_waiting = true;
        }
        // Woken when a check ends; a window that ends meanwhile is seen within a second.
        finished_.wait_for(lock, std::chrono::seconds(1));
    }
}

void LoginThrottle::finish(const std::string& account, const std::string& address, int outcome) {
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        Key& a = key(accounts_, account, now);
        Key& b = key(addresses_, address, now);
        --a.running;
        --b.running;
        if (outcome == kFailed) {
            ++a.failures;
            ++b.failures;
        } else if (outcome == kSucceeded) {
            a.failures = 0;  // the owner is back: guesses before do not hold the name
        }
    }
    finished_.notify_all();
}

bool RateLimit::take(const std::string& key, LoginThrottle::Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (keys_.size() > kTidyAbove)
        std::erase_if(keys_,
                      [&](const auto& entry) { return now - entry.second.first >= window_; });
    auto [it, fresh] = keys_.try_emplace(key, now, 0);
    if (!fresh && now - it->second.first >= window_) it->second = {now, 0};
    if (it->second.second >= limit_) return false;
    ++it->second.second;
    return true;
}

}  // namespace gameserver
