// Texts as the window draws them: full-width ASCII forms the desktop font lacks become plain
// ASCII, everything else stays as it was.
#include "frontend/window/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(FoldFullWidth, TurnsFullWidthAsciiIntoAsciiAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"Validity Time\xEF\xBC\x9A 1 Day", "Validity Time: 1 Day"},  // U+FF1A
        {"\xEF\xBC\x81", "!"},                                        // U+FF01, first of the range
        {"\xEF\xBD\x9E", "~"},                                        // U+FF5E, last of the range
        {"\xEF\xBC\xA1\xEF\xBD\x81", "Aa"},                           // U+FF21, U+FF41
        {"a\xE3\x80\x80"
         "b",
         "a b"},                                                   // ideographic space
        {"\xEF\xBD\x9F", "\xEF\xBD\x9F"},                          // U+FF5F: past the range, kept
        {"\xEF\xBC\x80", "\xEF\xBC\x80"},                          // U+FF00: before it, kept
        {"\xE5\x8F\x91\xE9\x80\x81", "\xE5\x8F\x91\xE9\x80\x81"},  // other text, kept
        {"\xEF\xBC", "\xEF\xBC"},  // a cut-off sequence, kept as it is
        {"", ""},
        {"Binding Account : Ann", "Binding Account : Ann"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(frontend::foldFullWidth(in), out) << in;
}

}  // namespace
