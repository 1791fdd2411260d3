#include "backend/address_shares.h"

#include <memory>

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
    if (pool.submit(
            [this, key, &pool, job = std::move(job)]() mutable { run(key, pool, std::move(job)); }))
        return Outcome::kSubmitted;
    leave(key);
    return Outcome::kPoolFull;
}

void AddressShares::run(const std::string& key, WorkerPool& pool, WorkerPool::Job job) {
    while (true) {
        job();
        job = nullptr;  // its captures go before the lock is taken
        std::shared_ptr<WorkerPool::Job> next;
        {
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
            next = std::make_shared<WorkerPool::Job>(std::move(held.waiting.front()));
            held.waiting.pop_front();
        }
        // The address's next job joins the back of the pool's queue, behind the jobs of the
        // other addresses: run here at once, it would keep this thread to its address for as
        // long as its line is never empty.
        if (pool.submit([this, key, &pool, next] { run(key, pool, std::move(*next)); })) return;
        // The pool's queue is full: it runs here, in the place it holds.
        job = std::move(*next);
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
