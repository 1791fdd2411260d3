#include "backend/name_key.h"

#include <unicode/uspoof.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace gameserver {

namespace {

std::optional<std::string> mapped(std::string_view text, int options) {
    utf8proc_uint8_t* out = nullptr;
    // With its length given (no NULLTERM) an embedded NUL stays a character of its own instead
    // of cutting the text short.
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                      static_cast<utf8proc_ssize_t>(text.size()), &out,
                                      static_cast<utf8proc_option_t>(options));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    if (n < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<std::string> nfcForm(std::string_view text) {
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::optional<std::string> accountNameKey(std::string_view name) {
    std::optional<std::string> key = nfcForm(name);
    if (!key) return std::nullopt;
    std::transform(key->begin(), key->end(), key->begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return key;
}

namespace {

// One checker, made once; ICU's checker may be used from several threads for skeletons.
const USpoofChecker* spoofChecker() {
    static const USpoofChecker* checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&status);
        if (U_FAILURE(status))
            throw std::runtime_error("ICU spoof checker: " + std::string(u_errorName(status)));
        return made;
    }();
    return checker;
}

}  // namespace

bool beyondAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::optional<std::string> nameSkeleton(std::string_view name) {
    // Compatibility forms (fullwidth letters) and every case folded first: TR39's confusables
    // leave both to the identifier rules, which names here do not follow.
    std::optional<std::string> key =
        mapped(name, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD);
    if (!key) return std::nullopt;
    std::string out(key->size() * 4 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uspoof_getSkeletonUTF8(spoofChecker(), 0, key->data(),
                                                      static_cast<int32_t>(key->size()), out.data(),
                                                      static_cast<int32_t>(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

}  // namespace gameserver
