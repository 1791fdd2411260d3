/*
 * Makes lowercase hex tokens from libsodium's random generator, checks whether a text has that
 * form, and hashes a token with unkeyed BLAKE2b, so equal tokens give equal digests and can be
 * looked up by them.
 */
#include "backend/secret_token.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace gameserver {

std::string randomToken(std::size_t bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and the last is
    // dropped again below.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

bool looksLikeToken(std::string_view text, std::size_t bytes) {
    if (text.size() != bytes * 2) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string tokenDigest(std::string_view token) {
    std::string digest(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    return digest;
}

}  // namespace gameserver
