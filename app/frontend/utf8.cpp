/*
 * Counts, erases and filters UTF-8 text by looking at single bytes, without checking that it is
 * well formed.
 */
#include "frontend/utf8.h"

namespace frontend {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t codepointCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += !isContinuation(c);
    return n;
}

void eraseLastCodepoint(std::string& text) {
    // For é (0xC3 0xA9) this pops the continuation byte, then the lead byte, and stops.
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

}  // namespace frontend
