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

}  // namespace frontend
