#include "backend/worker_pool.h"

#include <chrono>

namespace gameserver {

WorkerPool::WorkerPool(unsigned threads, std::size_t queue_limit) : queue_limit_(queue_limit) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::submit(Job job) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || queue_.size() >= queue_limit_) return false;
        queue_.push_back(std::move(job));
        queued_.store(queue_.size(), std::memory_order_release);
        // A thread still looking for work takes the job without a wake-up (a thread switch).
        wake = sleeping_ > 0 && queue_.size() > spinning_.load(std::memory_order_acquire);
    }
    if (wake) wake_.notify_one();
    return true;
}

std::size_t WorkerPool::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WorkerPool::stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    // Dropped outside the lock: a job's captures may end a connection, which takes locks of its
    // own.
    dropped.clear();
}

void WorkerPool::work() {
    // Under load the next job comes within microseconds: a thread that just finished one looks
    // for a moment before it sleeps, which saves a wake-up (a thread switch) per job.
    constexpr auto kSpin = std::chrono::microseconds(50);
    while (true) {
        const auto spin_until = std::chrono::steady_clock::now() + kSpin;
        spinning_.fetch_add(1, std::memory_order_acq_rel);
        while (queued_.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < spin_until)
            std::this_thread::yield();
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Under the lock: a job queued from here on sees this thread as sleeping and wakes it.
            spinning_.fetch_sub(1, std::memory_order_acq_rel);
            ++sleeping_;
            wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
            --sleeping_;
            if (stopped_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_release);
        }
        job();
    }
}

}  // namespace gameserver
