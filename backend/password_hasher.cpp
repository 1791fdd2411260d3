/*
 * Runs Argon2id hashing and checking through libsodium, with each computation inside a Turn that
 * holds one slot from a count guarded by mutex_. Hashes for new accounts first take a share from a
 * separate semaphore, then a Turn like the rest.
 */
#include "backend/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

namespace gameserver {
namespace {

// Holds one of the new accounts' share of the slots.
class Slot {
  public:
    explicit Slot(std::counting_semaphore<>& slots) : slots_(slots) { slots_.acquire(); }
    ~Slot() { slots_.release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

  private:
    std::counting_semaphore<>& slots_;
};

std::string randomPassword() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

}  // namespace

// A concurrency of 5 gives 5 slots and 2 new-account shares; 0 or 1 gives one of each.
PasswordHasher::PasswordHasher(uint64_t opslimit, std::size_t memlimit, unsigned concurrency,
                               std::size_t queue_limit)
    : opslimit_(opslimit),
      memlimit_(memlimit),
      queue_limit_(queue_limit),
      free_slots_(concurrency > 0 ? concurrency : 1),
      new_account_slots_(concurrency > 1 ? concurrency / 2 : 1) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    // Comes last because hash() needs libsodium started and a free slot.
    decoy_ = hash(randomPassword());
}

PasswordHasher::Turn::Turn(PasswordHasher& hasher) : hasher_(hasher) {
    std::unique_lock lock(hasher_.mutex_);
    if (hasher_.free_slots_ == 0) {
        // Thrown before any count changes; the destructor of a Turn that failed to construct never
        // runs, so nothing is given back.
        if (hasher_.waiting_ >= hasher_.queue_limit_) throw Busy();
        ++hasher_.waiting_;
        // A newcomer may take the freed slot before the woken waiter gets the mutex, so the count
        // is tested again.
        hasher_.freed_.wait(lock, [this] { return hasher_.free_slots_ > 0; });
        --hasher_.waiting_;
    }
    --hasher_.free_slots_;
}

PasswordHasher::Turn::~Turn() {
    {
        std::lock_guard lock(hasher_.mutex_);
        ++hasher_.free_slots_;
    }
    hasher_.freed_.notify_one();
}

std::size_t PasswordHasher::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::string PasswordHasher::hash(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    Turn turn(*this);
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), opslimit_, memlimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

std::string PasswordHasher::hashForNewAccount(std::string_view password) {
    // Taken before the Turn, so a registration waiting for its share occupies no slot or queue
    // place.
    Slot share(new_account_slots_);
    return hash(password);
}

bool PasswordHasher::verify(const std::string& stored, std::string_view password) {
    Turn turn(*this);
    // The cost comes from the stored text, not from opslimit_ and memlimit_.
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::verifyNothing(std::string_view password) {
    verify(decoy_, password);
    return false;
}

bool PasswordHasher::needsRehash(const std::string& stored) const {
    // Text that libsodium cannot parse gives -1, so it also counts as needing a rehash.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), opslimit_, memlimit_) != 0;
}

}  // namespace gameserver
