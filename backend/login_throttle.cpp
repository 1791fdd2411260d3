#include "backend/login_throttle.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "backend/name_key.h"

namespace gameserver {
namespace {

// A name counts as its key, as the accounts table keeps names unique: in every Unicode spelling
// and without ASCII case, so spelling one name two ways does not double its allowance.
std::string accountKey(std::string_view account) {
    if (std::optional<std::string> key = accountNameKey(account)) return *key;
    std::string key(account);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// One text for a name and an address that no other pair shares.
std::string pairKey(const ThrottleKeys& keys) {
    return std::to_string(keys.account.size()) + ":" + keys.account + keys.address;
}

// Past this many keys, keys whose windows have ended are dropped so the tables stay small.
constexpr std::size_t kTidyAbove = 10000;

enum Outcome { kAbandoned, kFailed, kSucceeded };

}  // namespace

int64_t MemoryFailureStore::count(const Table& table, const std::string& key,
                                  int64_t now_ms) const {
    auto it = table.find(key);
    if (it == table.end() || now_ms - it->second.start_ms >= window_ms_) return 0;
    return it->second.failures;
}

void MemoryFailureStore::add(Table& table, const std::string& key, int64_t now_ms) {
    if (table.size() > kTidyAbove)
        std::erase_if(
            table, [&](const auto& entry) { return now_ms - entry.second.start_ms >= window_ms_; });
    auto [it, fresh] = table.try_emplace(key, Window{now_ms, 0});
    if (!fresh && now_ms - it->second.start_ms >= window_ms_) it->second = Window{now_ms, 0};
    ++it->second.failures;
}

FailureCounts MemoryFailureStore::failures(const ThrottleKeys& keys, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    return FailureCounts{count(pairs_, pairKey(keys), now_ms),
                         count(accounts_, keys.account, now_ms),
                         count(addresses_, keys.address, now_ms)};
}

void MemoryFailureStore::addFailure(const ThrottleKeys& keys, int64_t now_ms) {
    std::lock_guard lock(mutex_);
    add(pairs_, pairKey(keys), now_ms);
    add(accounts_, keys.account, now_ms);
    add(addresses_, keys.address, now_ms);
}

void MemoryFailureStore::clearPair(const ThrottleKeys& keys) {
    std::lock_guard lock(mutex_);
    pairs_.erase(pairKey(keys));
}

LoginThrottle::LoginThrottle(ThrottleLimits limits, std::unique_ptr<FailureStore> store,
                             WallClock clock)
    : limits_(limits), store_(std::move(store)), clock_(std::move(clock)) {
    if (!store_)
        store_ = std::make_unique<MemoryFailureStore>(
            std::chrono::duration_cast<std::chrono::milliseconds>(limits_.window));
}

LoginThrottle::Check::Check(LoginThrottle& throttle, ThrottleKeys keys)
    : throttle_(&throttle), keys_(std::move(keys)) {}

LoginThrottle::Check::Check(Check&& other) noexcept
    : throttle_(other.throttle_), keys_(std::move(other.keys_)) {
    other.throttle_ = nullptr;
}

LoginThrottle::Check::~Check() {
    if (throttle_) throttle_->finish(keys_, kAbandoned);
}

// The check lets go of its throttle before the store is told, so a store that throws (a
// database gone away) cannot end it twice.
void LoginThrottle::Check::failed() {
    if (LoginThrottle* t = std::exchange(throttle_, nullptr)) t->finish(keys_, kFailed);
}

void LoginThrottle::Check::succeeded() {
    if (LoginThrottle* t = std::exchange(throttle_, nullptr)) t->finish(keys_, kSucceeded);
}

LoginThrottle::Held LoginThrottle::loads(const ThrottleKeys& keys) {
    return Held{pairs_[pairKey(keys)], accounts_[keys.account], addresses_[keys.address]};
}

// Drops the loads that hold nothing any more, so the tables only hold checks under way.
void LoginThrottle::release(const ThrottleKeys& keys) {
    auto drop = [](Loads& table, const std::string& key) {
        auto it = table.find(key);
        if (it != table.end() && it->second.running == 0 && it->second.waiting == 0)
            table.erase(it);
    };
    drop(pairs_, pairKey(keys));
    drop(accounts_, keys.account);
    drop(addresses_, keys.address);
}

std::optional<LoginThrottle::Check> LoginThrottle::startCheck(std::string_view account,
                                                              std::string_view address,
                                                              Refused* refused, bool device) {
    ThrottleKeys keys{accountKey(account), std::string(address)};
    // A known device's check counts its failures against the name like any other, but is not
    // held by the name's count from everywhere (nor its waiting line).
    constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max() / 4;
    const int64_t account_failures = device ? kUnbounded : limits_.account_failures;
    const int64_t account_waiting = device ? kUnbounded : limits_.waiting_checks;
    std::unique_lock lock(mutex_);
    bool counted_waiting = false;
    auto stopWaiting = [&](Held& held) {
        if (!counted_waiting) return;
        --held.account.waiting;
        --held.address.waiting;
    };
    while (true) {
        FailureCounts spent;
        try {
            spent = failures(keys, lock);
        } catch (...) {
            // The store failed (the database went away): this check gives up its place in line.
            Held held = loads(keys);
            stopWaiting(held);
            release(keys);
            throw;
        }
        Held held = loads(keys);
        if (spent.pair >= limits_.pair_failures || spent.account >= account_failures ||
            spent.address >= limits_.address_failures) {
            stopWaiting(held);
            release(keys);
            if (refused) *refused = Refused::kLocked;
            return std::nullopt;
        }
        if (spent.pair + held.pair.running < limits_.pair_failures &&
            spent.account + held.account.running < account_failures &&
            spent.address + held.address.running < limits_.address_failures) {
            stopWaiting(held);
            ++held.pair.running;
            ++held.account.running;
            ++held.address.running;
            return Check(*this, std::move(keys));
        }
        if (!counted_waiting) {
            if (held.account.waiting >= account_waiting ||
                held.address.waiting >= limits_.waiting_checks) {
                release(keys);
                if (refused) *refused = Refused::kBusy;
                return std::nullopt;
            }
            ++held.account.waiting;
            ++held.address.waiting;
            counted_waiting = true;
        }
        // Woken when a check ends; a window that ends meanwhile is seen within a second.
        finished_.wait_for(lock, std::chrono::seconds(1));
    }
}

FailureCounts LoginThrottle::failures(const ThrottleKeys& keys,
                                      std::unique_lock<std::mutex>& lock) {
    // A few tries without the lock; should writes keep landing, one read holding it.
    constexpr int kUnlockedReads = 4;
    for (int attempt = 0; attempt < kUnlockedReads; ++attempt) {
        const uint64_t seen = writes_;
        lock.unlock();
        FailureCounts spent;
        try {
            spent = store_->failures(keys, clock_());
        } catch (...) {
            lock.lock();
            throw;
        }
        lock.lock();
        if (writes_ == seen) return spent;
    }
    return store_->failures(keys, clock_());
}

void LoginThrottle::finish(const ThrottleKeys& keys, int outcome) {
    auto end = [&](bool wrote) {
        {
            std::lock_guard lock(mutex_);
            Held held = loads(keys);
            --held.pair.running;
            --held.account.running;
            --held.address.running;
            release(keys);
            if (wrote) ++writes_;
        }
        finished_.notify_all();
    };
    // Written without the lock while the check still counts as running: a check starting
    // meanwhile counts this one's failure either way, and other names are not held up. Writes
    // go one at a time, each timed as it is made: a window's events must land in the order of
    // their times, or one landing after a later-timed one takes the window for ended (a window
    // that ends after its own would) and starts it afresh, losing the counts before it.
    try {
        std::lock_guard write(write_mutex_);
        if (outcome == kFailed)
            store_->addFailure(keys, clock_());
        else if (outcome == kSucceeded)
            store_->clearPair(keys);
    } catch (...) {
        end(true);  // a write may have landed in part
        throw;
    }
    end(outcome != kAbandoned);
}

}  // namespace gameserver
