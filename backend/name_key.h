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

}  // namespace gameserver
