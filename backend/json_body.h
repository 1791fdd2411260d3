#pragma once
// Request bodies: one JSON object whose members are texts.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

// The members of a body that is one JSON object of texts (null taken as an empty text); none
// for any other body, and none for an object that names a member twice: parsers disagree on
// which of the two counts, so a proxy or log could read another request than this server does.
std::optional<std::map<std::string, std::string>> parseTextObject(std::string_view body);

}  // namespace gameserver
