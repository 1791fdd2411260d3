#pragma once
// JSON text written by hand on the paths every request takes (the access log line), where
// building a document first would cost more than the rest of the line.
#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD, one for each
// longest broken sequence, as the JSON library does when it writes a document.
void appendJsonString(std::string& out, std::string_view text);
void appendJsonNumber(std::string& out, int64_t n);

}  // namespace gameserver
