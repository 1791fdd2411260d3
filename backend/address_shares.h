#pragma once
// Fair shares of a worker pool by client address: one address has at most `per_address` jobs in
// the pool (queued or running) at once, and its further jobs wait in a line of its own, outside
// the pool, until one of its jobs ends; past `waiting_per_address` of those it is refused. So an
// address sending requests as fast as it can waits behind itself, and the other addresses are
// served as if it were not there. Addresses count as the throttles count them (an IPv6 client
// by its /64: backend/client_address.h).
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/worker_pool.h"

namespace gameserver {

class AddressShares {
  public:
    AddressShares(std::size_t per_address, std::size_t waiting_per_address)
        : per_address_(per_address > 0 ? per_address : 1), waiting_(waiting_per_address) {}
    AddressShares(const AddressShares&) = delete;
    AddressShares& operator=(const AddressShares&) = delete;

    enum class Outcome {
        kSubmitted,  // in the pool
        kWaiting,    // in the address's line; runs when one of its jobs ends
        kRefused,    // the address's line is full (or the shares stopped)
        kPoolFull,   // the pool's own queue is full
    };
    // `job` as `address`'s share allows. A refused job is dropped unrun.
    Outcome submit(std::string_view address, WorkerPool& pool, WorkerPool::Job job);
    // Drops the jobs waiting in lines and starts none of them any more.
    void stop();

  private:
    struct Held {
        std::size_t in_pool = 0;
        std::deque<WorkerPool::Job> waiting;
    };
    // On a thread of `pool`: `job`; then the address's next waiting job, if any, takes its
    // place at the back of the pool's queue, so a job that ends hands its place to the next one
    // of its address without keeping the thread from the others.
    void run(const std::string& key, WorkerPool& pool, WorkerPool::Job job);
    void leave(const std::string& key);

    std::size_t per_address_;
    std::size_t waiting_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::unordered_map<std::string, Held> held_;  // only addresses with jobs
};

}  // namespace gameserver
