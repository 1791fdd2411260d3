#include "backend/json_text.h"

#include <charconv>

namespace gameserver {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// How many bytes the UTF-8 sequence led by `lead` has, 0 for a byte that cannot lead one, and
// the range its second byte must fall in (which keeps out overlong forms, surrogates and code
// points past U+10FFFF).
int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        return 3;
    }
    if (lead < 0xF5) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        return 4;
    }
    return 0;
}

void appendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20) {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        return;
    }
    out += static_cast<char>(c);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned char low = 0, high = 0;
        const int length = sequenceLength(lead, low, high);
        if (length == 1) {
            appendEscaped(out, lead);
            ++i;
            continue;
        }
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // The sequence is copied whole, or its valid beginning is replaced and the byte that
        // broke it is read again as the start of what follows.
        std::size_t end = i + 1;
        for (int k = 1; k < length && end < text.size(); ++k, ++end) {
            const auto c = static_cast<unsigned char>(text[end]);
            if (c < low || c > high) break;
            low = 0x80;
            high = 0xBF;
        }
        if (end - i == static_cast<std::size_t>(length))
            out.append(text.substr(i, end - i));
        else
            out += kReplacement;
        i = end;
    }
    out += '"';
}

void appendJsonNumber(std::string& out, int64_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace gameserver
