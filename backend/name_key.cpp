#include "backend/name_key.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace gameserver {

std::optional<std::string> nfcForm(std::string_view text) {
    utf8proc_uint8_t* out = nullptr;
    // With its length given (no NULLTERM) an embedded NUL stays a character of its own instead
    // of cutting the text short.
    utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    if (n < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

std::optional<std::string> accountNameKey(std::string_view name) {
    std::optional<std::string> key = nfcForm(name);
    if (!key) return std::nullopt;
    std::transform(key->begin(), key->end(), key->begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return key;
}

}  // namespace gameserver
