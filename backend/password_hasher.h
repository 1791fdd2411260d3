#pragma once
// Argon2id password hashes (libsodium's encoded form, which carries its own salt and cost).
// Hashing is memory-hard on purpose, so only a few run at once; a bounded number wait their
// turn and any more are refused at once, so a burst of logins gets a quick "busy" rather than
// answers that come too late for anyone.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gameserver {

class PasswordHasher {
  public:
    // A hash or check found every slot taken and `queue_limit` others waiting already.
    struct Busy : std::runtime_error {
        Busy() : std::runtime_error("every password hash slot is taken and its queue is full") {}
    };

    // `concurrency` hashes at once; `queue_limit` more may wait for a slot.
    PasswordHasher(uint64_t opslimit, std::size_t memlimit, unsigned concurrency,
                   std::size_t queue_limit = kDefaultQueueLimit);
    static constexpr std::size_t kDefaultQueueLimit = 64;

    // One of the slots, held for the life of this object. Taking it waits while the others are
    // held, or throws Busy when the queue is full.
    class Turn {
      public:
        explicit Turn(PasswordHasher& hasher);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        PasswordHasher& hasher_;
    };
    // Callers waiting for a slot now.
    std::size_t waiting() const;

    // Throws std::runtime_error when the memory for the hash cannot be had, Busy when there is
    // no room to wait for a slot (as verify and verifyNothing do).
    std::string hash(std::string_view password);
    // The same for a new account: these hold at most half of the slots (at least one), so a
    // flood of registrations leaves the rest to the password checks of logins.
    std::string hashForNewAccount(std::string_view password);
    bool verify(const std::string& stored, std::string_view password);
    // The work of a verify against a hash of the current cost, for names with no account, so
    // the time of an answer does not tell which names exist. Always false.
    bool verifyNothing(std::string_view password);
    // True when `stored` was made with another cost than the current one.
    bool needsRehash(const std::string& stored) const;

  private:
    uint64_t opslimit_;
    std::size_t memlimit_;
    std::size_t queue_limit_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    unsigned free_slots_;      // under mutex_
    std::size_t waiting_ = 0;  // under mutex_
    std::counting_semaphore<> new_account_slots_;
    std::string decoy_;
};

}  // namespace gameserver
