#pragma once
// Unguessable tokens (session ids, pay links) and the digests the database keeps instead of them,
// so a copy of the database opens no session and pays no order.
#include <cstddef>
#include <string>
#include <string_view>

namespace gameserver {

// Bytes of randomness in a session id or a pay token (256 bits).
constexpr std::size_t kTokenBytes = 32;

// `bytes` random bytes from the system's generator, as lowercase hex.
std::string randomToken(std::size_t bytes = kTokenBytes);

// True when `text` could be a token of `bytes` bytes (lowercase hex of the right length).
bool looksLikeToken(std::string_view text, std::size_t bytes = kTokenBytes);

// The digest stored for a token (32 bytes, binary).
std::string tokenDigest(std::string_view token);

}  // namespace gameserver
