/*
 * Turns a request body into a name-to-text map in one parse: a callback catches repeated names
 * while the parser runs, because the finished document keeps just one value per name.
 */
#include "backend/json_body.h"

#include <nlohmann/json.hpp>
#include <set>

namespace gameserver {

std::optional<std::map<std::string, std::string>> parseTextObject(std::string_view body) {
    using Json = nlohmann::json;
    // The object's own members are at depth 1; anything deeper is no text and refused below.
    std::set<std::string> seen;
    bool repeated = false;
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1 &&
            !seen.insert(parsed.get<std::string>()).second)
            repeated = true;
        return true;
    };
    // The false turns parse exceptions off, so malformed or empty input comes back as a discarded
    // value.
    Json doc = Json::parse(body, watch, false);
    if (repeated || doc.is_discarded() || !doc.is_object()) return std::nullopt;
    std::map<std::string, std::string> fields;
    // {"a":"x","b":null} gives a="x" and b="", while {"a":"x","b":1} yields nothing, not even a.
    for (auto& [key, value] : doc.items()) {
        if (value.is_string())
            fields[key] = value.get<std::string>();
        else if (value.is_null())
            fields[key] = std::string();
        else
            return std::nullopt;
    }
    return fields;
}

}  // namespace gameserver
