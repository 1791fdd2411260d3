#pragma once
// Argon2id password hashes (libsodium's encoded form, which carries its own salt and cost).
// Hashing is memory-hard on purpose, so only a few run at once; the rest wait their turn.
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <string>
#include <string_view>

namespace gameserver {

class PasswordHasher {
  public:
    PasswordHasher(uint64_t opslimit, std::size_t memlimit, unsigned concurrency);

    // Throws std::runtime_error when the memory for the hash cannot be had.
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
    std::counting_semaphore<> slots_;
    std::counting_semaphore<> new_account_slots_;
    std::string decoy_;
};

}  // namespace gameserver
