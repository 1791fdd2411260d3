#include "server/reply_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Deeper replies are refused instead of risking the stack on their text form.
constexpr int kMaxDepth = 64;

// Whether arrays and objects in the text nest deeper than kMaxDepth, found in one pass over
// it. Brackets inside strings do not count; for text that is not JSON the answer does not
// matter, as the parser refuses that text anyway.
bool nestedTooDeeply(std::string_view text) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '"':
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                break;
            case '[':
            case '{':
                if (++depth > kMaxDepth) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

// Where text stops being JSON, and why, in the parser's terms. The parser's own message is not
// used: it quotes the text it last read, which may be part of a session id, and refusals go to
// the log.
class ErrorSpot final : public json::json_sax_t {
  public:
    size_t position = 0;  // of the byte that gave the error, from 1
    int id = 0;           // the parser's error number

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(json::number_integer_t) override { return true; }
    bool number_unsigned(json::number_unsigned_t) override { return true; }
    bool number_float(json::number_float_t, const json::string_t&) override { return true; }
    bool string(json::string_t&) override { return true; }
    bool binary(json::binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(json::string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(size_t at, const std::string&, const json::exception& error) override {
        position = at;
        id = error.id;
        return false;
    }
};

std::string notJson(std::string_view text) {
    ErrorSpot spot;
    json::sax_parse(text, &spot);
    constexpr int kNumberOutOfRange = 406;
    const char* kind = spot.id == kNumberOutOfRange  ? "number out of range"
                       : spot.position > text.size() ? "ends early"
                                                     : "syntax error";
    return std::string("reply is not JSON (") + kind + ", byte " + std::to_string(spot.position) +
           ")";
}

// Member order is not kept: nothing reads a reply by position.
json parseJson(std::string_view text) {
    if (nestedTooDeeply(text)) throw ReplyError("reply nested too deeply");
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw ReplyError(notJson(text));
    return parsed;
}

std::optional<std::string> textForm(const json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

ReplyFields ReplyFields::parse(std::string_view text) {
    const json doc = parseJson(text);
    if (!doc.is_object()) throw ReplyError("reply is not a JSON object");
    ReplyFields fields;
    fields.members_.reserve(doc.size());
    for (const auto& [name, value] : doc.items())
        fields.members_.emplace_back(name, textForm(value));
    return fields;
}

bool ReplyFields::has(std::string_view name) const {
    return std::any_of(members_.begin(), members_.end(),
                       [&](const auto& member) { return member.first == name; });
}

const std::optional<std::string>& ReplyFields::member(std::string_view name) const {
    for (const auto& [existing, value] : members_)
        if (existing == name) return value;
    throw ReplyError("reply member " + quoted(name) + " is missing");
}

const std::string& ReplyFields::text(std::string_view name) const {
    const auto& value = member(name);
    if (!value) throw ReplyError("reply member " + quoted(name) + " is null");
    return *value;
}

std::optional<std::string> ReplyFields::optionalText(std::string_view name) const {
    return member(name);
}

int ReplyFields::integer(std::string_view name) const {
    std::string_view digits = text(name);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front())))
        digits.remove_prefix(1);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back())))
        digits.remove_suffix(1);
    if (digits.starts_with('+') && digits.size() > 1 && digits[1] != '-') digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw ReplyError("reply member " + quoted(name) +
                         " is not a 32-bit integer: " + std::string(text(name)));
    return value;
}

ReplyFields ReplyFields::object(std::string_view name) const {
    try {
        return parse(text(name));
    } catch (const ReplyError& error) {
        throw ReplyError("reply member " + quoted(name) + ": " + error.what());
    }
}

namespace {

// A member's text form parsed as an array: each element's own text form, none for null.
std::vector<std::optional<std::string>> elementForms(const std::string& list,
                                                     std::string_view name) {
    const json parsed = parseJson(list);
    if (!parsed.is_array()) throw ReplyError("reply member " + quoted(name) + " is not an array");
    std::vector<std::optional<std::string>> forms;
    forms.reserve(parsed.size());
    for (const auto& element : parsed) forms.push_back(textForm(element));
    return forms;
}

}  // namespace

std::vector<ReplyFields> ReplyFields::array(std::string_view name) const {
    std::vector<ReplyFields> elements;
    for (const auto& form : elementForms(text(name), name)) {
        if (!form) throw ReplyError("reply member " + quoted(name) + " holds a null element");
        try {
            elements.push_back(parse(*form));
        } catch (const ReplyError& error) {
            throw ReplyError("element of reply member " + quoted(name) + ": " + error.what());
        }
    }
    return elements;
}

std::vector<std::string> ReplyFields::arrayTexts(std::string_view name) const {
    std::vector<std::string> texts;
    for (auto& form : elementForms(text(name), name)) texts.push_back(form ? *form : "null");
    return texts;
}
