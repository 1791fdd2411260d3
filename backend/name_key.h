#pragma once
// The forms of an account name the accounts table keeps: the NFC form players' names are stored
// in, and the key that makes names unique (NFC with ASCII letters in lower case, as names have
// always compared without ASCII case).
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

// The NFC form of valid UTF-8 text; none for text that is no valid UTF-8.
std::optional<std::string> nfcForm(std::string_view text);

// The unique key of a name in any spelling; none for text that is no valid UTF-8.
std::optional<std::string> accountNameKey(std::string_view name);

// The Unicode TR39 skeleton (ICU's spoof checker) of a name in NFKC with every case folded:
// names a reader cannot tell apart ("аlice" with a Cyrillic а and "alice", fullwidth "ｂｏｂ" and
// "bob") have one skeleton. ASCII names that merely look alike ("user1", "userl") share one
// too, so a skeleton is compared only where one of the names holds a character beyond ASCII.
// None for text that is no valid UTF-8.
std::optional<std::string> nameSkeleton(std::string_view name);
// Whether the text holds a byte beyond ASCII.
bool beyondAscii(std::string_view text);

}  // namespace gameserver
