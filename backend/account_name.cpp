#include "backend/account_name.h"

#include <utf8proc.h>

#include "backend/name_key.h"

namespace gameserver {
namespace {

constexpr int kBadInput = 400;

constexpr char kBadLength[] = "Account name must be 3 to 32 characters";
constexpr char kInvisible[] =
    "Account name may not contain control, invisible or text-direction characters";
constexpr char kBadSpace[] =
    "Account name may contain only plain spaces, and none at its start or end";

// Shown as nothing, or as a blank where the name seems to hold nothing, although Unicode gives
// them no format or ignorable property.
bool blankLooking(utf8proc_int32_t c) {
    return c == 0x2800      // braille pattern blank
           || c == 0x3164;  // hangul filler (also default-ignorable; kept for clarity)
}

bool invisible(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CN:  // unassigned: no one knows how it will show
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:  // zero-width space and joiners, bidi marks and overrides
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return true;
        default:
            break;
    }
    return utf8proc_get_property(c)->ignorable || blankLooking(c);
}

}  // namespace

std::optional<std::string> AccountName::normalise(std::string_view text) {
    // An embedded NUL stays a character of its own, which problem() then refuses.
    return nfcForm(text);
}

std::string AccountName::problem(std::string_view name) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    const auto size = static_cast<utf8proc_ssize_t>(name.size());
    std::size_t characters = 0;
    utf8proc_int32_t first = 0, last = 0;
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &c);
        if (n <= 0) return kInvisible;  // no valid UTF-8: nothing that shows
        if (invisible(c)) return kInvisible;
        if (utf8proc_category(c) == UTF8PROC_CATEGORY_ZS && c != ' ') return kBadSpace;
        if (characters++ == 0) first = c;
        last = c;
        at += n;
    }
    if (characters < kMinCharacters || characters > kMaxCharacters) return kBadLength;
    if (first == ' ' || last == ' ') return kBadSpace;
    return "";
}

std::optional<ApiReply> AccountName::prepare(const std::string& path, GameApi::Fields& fields,
                                             Database& database) {
    const bool registers = path == "/register";
    if (!registers && path != "/login" && path != "/changePassword") return std::nullopt;
    auto it = fields.find("userName");
    if (it == fields.end() || it->second.empty()) return std::nullopt;  // "fill in every field"
    std::optional<std::string> nfc = normalise(it->second);
    if (!nfc) return ApiReply{kBadInput, kInvisible, nullptr};
    if (registers) {
        if (std::string why = problem(*nfc); !why.empty()) return ApiReply{kBadInput, why, nullptr};
    }
    // Only a name sent in another spelling than NFC can match an older account stored that way;
    // that account keeps its spelling, and a registration of it is then refused as taken.
    if (*nfc != it->second && database.findAccount(it->second)) return std::nullopt;
    it->second = std::move(*nfc);
    return std::nullopt;
}

}  // namespace gameserver
