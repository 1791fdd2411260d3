#include "backend/reply_store.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace gameserver {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a waiting repeat looks at the database by itself; the first request may run on
// another server sharing the database, which cannot wake it.
constexpr std::chrono::milliseconds kPoll{50};

constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "idemkeys";
constexpr std::size_t kDigestBytes = 32;
constexpr std::size_t kMacBytes = 32;
constexpr std::size_t kClaimBytes = 16;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool keyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':' || c == '+' || c == '/' || c == '=';
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string randomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

void appendNumber(std::string& out, uint64_t n) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
}

// The sealed reply is bound to its record and its status, so it cannot be moved to another
// key or be replayed with another status.
std::string additionalData(const std::string& digest, int64_t status, int64_t code) {
    std::string ad = digest;
    appendNumber(ad, static_cast<uint64_t>(status));
    appendNumber(ad, static_cast<uint64_t>(code));
    return ad;
}

}  // namespace

struct ReplyStore::Secrets {
    std::string digest;  // what the record is found by
    std::array<unsigned char, kMacBytes> mac_key{};
    std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> seal_key{};

    explicit Secrets(std::string_view key) : digest(kDigestBytes, '\0') {
        std::array<unsigned char, crypto_kdf_KEYBYTES> seed{};
        crypto_generichash(seed.data(), seed.size(), bytes(key), key.size(), nullptr, 0);
        crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                                   1, kKdfContext, seed.data());
        crypto_kdf_derive_from_key(mac_key.data(), mac_key.size(), 2, kKdfContext, seed.data());
        crypto_kdf_derive_from_key(seal_key.data(), seal_key.size(), 3, kKdfContext, seed.data());
        sodium_memzero(seed.data(), seed.size());
    }
    ~Secrets() {
        sodium_memzero(mac_key.data(), mac_key.size());
        sodium_memzero(seal_key.data(), seal_key.size());
    }
    Secrets(const Secrets&) = delete;
    Secrets& operator=(const Secrets&) = delete;

    // Path and body with the path's length first, so no other split of the same bytes matches.
    std::string requestMac(std::string_view path, std::string_view body) const {
        std::string length;
        appendNumber(length, path.size());
        crypto_generichash_state state;
        crypto_generichash_init(&state, mac_key.data(), mac_key.size(), kMacBytes);
        crypto_generichash_update(&state, bytes(length), length.size());
        crypto_generichash_update(&state, bytes(path), path.size());
        crypto_generichash_update(&state, bytes(body), body.size());
        std::string mac(kMacBytes, '\0');
        crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(mac.data()), mac.size());
        return mac;
    }

    // Nonce followed by the XChaCha20-Poly1305 ciphertext of the body.
    std::string seal(const HttpReply& reply) const {
        std::string ad = additionalData(digest, reply.status, reply.code);
        std::string sealed = randomBytes(kNonceBytes);
        sealed.resize(kNonceBytes + reply.body.size() + kTagBytes);
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            reinterpret_cast<unsigned char*>(sealed.data()) + kNonceBytes, &length,
            bytes(reply.body), reply.body.size(), bytes(ad), ad.size(), nullptr, bytes(sealed),
            seal_key.data());
        sealed.resize(kNonceBytes + length);
        return sealed;
    }

    HttpReply open(const StoredReply& stored) const {
        HttpReply reply;
        reply.status = static_cast<int>(*stored.status);
        reply.code = static_cast<int>(stored.code);
        reply.replayed = true;
        const std::string& sealed = stored.sealed;
        std::string ad = additionalData(digest, *stored.status, stored.code);
        if (sealed.size() >= kNonceBytes + kTagBytes) {
            reply.body.resize(sealed.size() - kNonceBytes - kTagBytes);
            unsigned long long length = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    reinterpret_cast<unsigned char*>(reply.body.data()), &length, nullptr,
                    bytes(sealed) + kNonceBytes, sealed.size() - kNonceBytes, bytes(ad), ad.size(),
                    bytes(sealed), seal_key.data()) == 0) {
                reply.body.resize(length);
                return reply;
            }
        }
        throw std::runtime_error("a kept reply does not open with its key");
    }
};

std::optional<std::string> ReplyStore::parseKey(std::string_view header) {
    std::string_view key = trimmed(header);
    if (key.size() >= 2 && key.front() == '"' && key.back() == '"')
        key = key.substr(1, key.size() - 2);
    if (key.size() < kMinKey || key.size() > kMaxKey) return std::nullopt;
    if (!std::all_of(key.begin(), key.end(), keyCharacter)) return std::nullopt;
    return std::string(key);
}

ReplyStore::ReplyStore(Database& database, WallClock clock, std::chrono::milliseconds lifetime,
                       std::chrono::milliseconds wait)
    : database_(database), clock_(std::move(clock)), lifetime_ms_(lifetime.count()), wait_(wait) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

uint64_t ReplyStore::generation() {
    std::lock_guard lock(mutex_);
    return generation_;
}

void ReplyStore::announce() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

void ReplyStore::waitForChange(uint64_t seen, SteadyClock::duration at_most) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, at_most, [&] { return stopping_ || generation_ != seen; });
}

void ReplyStore::stopWaiting() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

ReplyStore::Result ReplyStore::run(std::string_view key, std::string_view path,
                                   std::string_view body, const std::function<HttpReply()>& work) {
    const Secrets secrets(key);
    const std::string mac = secrets.requestMac(path, body);
    const SteadyClock::time_point deadline = SteadyClock::now() + wait_;
    for (bool first = true;; first = false) {
        // A key freed or expired under our eyes is taken at once, but never in a loop past
        // the wait.
        if (!first && SteadyClock::now() >= deadline) return {Outcome::kInProgress, {}};
        uint64_t seen = generation();
        const int64_t now = clock_();
        ReplyClaim claim{secrets.digest, mac, randomBytes(kClaimBytes), now, now + lifetime_ms_};
        if (database_.claimReply(claim))
            return {Outcome::kCarriedOut, carryOut(claim, secrets, work)};
        // Another request holds the key: its reply, a refusal, or a wait for it.
        while (true) {
            std::optional<StoredReply> held = database_.findReply(secrets.digest);
            if (!held || held->expires_ms <= clock_()) break;  // freed or expired: take it
            if (held->request_mac.size() != mac.size() ||
                sodium_memcmp(held->request_mac.data(), mac.data(), mac.size()) != 0)
                return {Outcome::kOtherRequest, {}};
            if (held->status) return {Outcome::kReplayed, secrets.open(*held)};
            SteadyClock::duration left = deadline - SteadyClock::now();
            if (left <= SteadyClock::duration::zero()) return {Outcome::kInProgress, {}};
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return {Outcome::kInProgress, {}};
            }
            waitForChange(seen, std::min<SteadyClock::duration>(left, kPoll));
            seen = generation();
        }
    }
}

HttpReply ReplyStore::carryOut(const ReplyClaim& claim, const Secrets& secrets,
                               const std::function<HttpReply()>& work) {
    HttpReply reply;
    try {
        reply = work();
    } catch (...) {
        try {
            database_.releaseReply(claim.key_digest, claim.claim);
        } catch (const std::exception& e) {
            // The key stays taken until it expires: repeats are refused, never run twice.
            std::fprintf(stderr, "gameserver: cannot free the key of a failed request: %s\n",
                         e.what());
        }
        announce();
        throw;
    }
    try {
        if (!database_.finishReply(claim.key_digest, claim.claim, reply.status, reply.code,
                                   secrets.seal(reply)))
            std::fprintf(stderr, "gameserver: the key of a request expired while it ran\n");
    } catch (const std::exception& e) {
        // Carried out all the same: this client gets its reply, repeats are told to wait.
        std::fprintf(stderr, "gameserver: cannot keep the reply of a request: %s\n", e.what());
    }
    announce();
    return reply;
}

}  // namespace gameserver
