#pragma once
// A fixed set of threads taking jobs from a bounded queue. The server keeps one pool per kind of
// work (database requests, password checks, registrations), so a flood of one kind cannot take
// the threads of another, and the I/O threads never wait for any of them.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

class WorkerPool {
  public:
    using Job = std::function<void()>;

    // `queue_limit` jobs may wait beyond the ones running.
    WorkerPool(unsigned threads, std::size_t queue_limit);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool stopped; the job is then not run.
    bool submit(Job job);
    // Runs no further job: waiting ones are dropped, running ones are waited for. Safe to call
    // more than once.
    void stop();

    std::size_t waiting() const;

  private:
    void work();

    std::size_t queue_limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::atomic<std::size_t> queued_{0};    // queue_.size(), read without the lock
    std::size_t sleeping_ = 0;              // threads waiting on wake_
    std::atomic<std::size_t> spinning_{0};  // threads looking for a job before they sleep
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace gameserver
