#include "backend/address_shares.h"

#include "backend/client_address.h"

namespace gameserver {

AddressShares::Outcome AddressShares::submit(std::string_view address, WorkerPool& pool,
                                             WorkerPool::Job job) {
    std::string key = throttledAs(address);
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return Outcome::kRefused;
        Held& held = held_[key];
        if (held.in_pool >= per_address_) {
            if (held.waiting.size() >= waiting_) return Outcome::kRefused;
            held.waiting.push_back(std::move(job));
            return Outcome::kWaiting;
        }
        ++held.in_pool;
    }
    if (pool.submit([this, key, job = std::move(job)]() mutable { run(key, std::move(job)); }))
        return Outcome::kSubmitted;
    leave(key);
    return Outcome::kPoolFull;
}

void AddressShares::run(const std::string& key, WorkerPool::Job job) {
    while (true) {
        job();
        job = nullptr;  // its captures go before the lock is taken
        std::lock_guard lock(mutex_);
        auto it = held_.find(key);
        if (it == held_.end()) return;
        Held& held = it->second;
        // Decided under the lock: a job joining the line meanwhile is either taken here or
        // finds the place free.
        if (stopped_ || held.waiting.empty()) {
            if (--held.in_pool == 0 && held.waiting.empty()) held_.erase(it);
            return;
        }
        job = std::move(held.waiting.front());
        held.waiting.pop_front();
    }
}

void AddressShares::leave(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = held_.find(key);
    if (it == held_.end()) return;
    if (--it->second.in_pool == 0 && it->second.waiting.empty()) held_.erase(it);
}

void AddressShares::stop() {
    std::unordered_map<std::string, std::deque<WorkerPool::Job>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& [key, held] : held_) dropped[key].swap(held.waiting);
    }
    // Destroyed without the lock: a dropped job's captures may end a connection.
}

}  // namespace gameserver
