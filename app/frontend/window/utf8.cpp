/*
 * Works on UTF-8 byte by byte, without checking that the text is well formed. It rests on one
 * property of the encoding: the bytes after the first of a multi-byte character have the form
 * 10xxxxxx, and no other bytes do.
 */
#include "frontend/window/utf8.h"

namespace frontend {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t codepointCount(std::string_view text) {
    std::size_t n = 0;
    // Adds 1 for each byte that starts a character, so "é" (C3 A9) counts once.
    for (unsigned char c : text) n += !isContinuation(c);
    return n;
}

// Drops trailing continuation bytes until the byte that starts the character has gone too.
void eraseLastCodepoint(std::string& text) {
    while (!text.empty()) {
        unsigned char c = text.back();
        text.pop_back();
        if (!isContinuation(c)) return;
    }
}

std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
    return out;
}

std::string foldFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        // Both ranges are three-byte sequences: EF BC 81..EF BD 9E and E3 80 80.
        if (i + 2 < text.size() && byte(0) == 0xEF && (byte(1) == 0xBC || byte(1) == 0xBD) &&
            isContinuation(byte(2))) {
            // The colon EF BC 9A gives 0xFF1A, and taking off 0xFEE0 leaves 0x3A, the ASCII colon.
            const unsigned cp = 0xF000u | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                out.push_back(static_cast<char>(cp - 0xFEE0));
                i += 2;
                continue;
            }
        }
        if (i + 2 < text.size() && byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) {
            out.push_back(' ');
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace frontend
