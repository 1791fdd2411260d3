#pragma once
// The little UTF-8 handling that editing and masking a text field need.
#include <cstddef>
#include <string>
#include <string_view>

namespace frontend {

// Code points in `text` (continuation bytes are not counted).
std::size_t codepointCount(std::string_view text);
// Removes the last code point; nothing happens to an empty text.
void eraseLastCodepoint(std::string& text);
// `text` without control characters (line breaks, tabs, escapes), for typing and pasting into a
// one-line field.
std::string printable(std::string_view text);
// `text` with the full-width forms of ASCII (U+FF01 to U+FF5E) and the ideographic space
// (U+3000) as their plain ASCII characters, which the desktop font has; game texts use the
// full-width colon, which it lacks and would draw as "?".
std::string foldFullWidth(std::string_view text);

}  // namespace frontend
