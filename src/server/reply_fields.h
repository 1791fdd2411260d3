#pragma once
// Reading the game server's replies. A member is used through its text form (a string gives its
// characters, a number its digits, an object or array its JSON text), so "code" may come as 200
// or "200", and "data" as an object or as a string holding the object's JSON text.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A reply that is not what the game can read; the message names the member concerned.
class ReplyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ReplyFields {
  public:
    // The members of a JSON object; any other text throws ReplyError.
    static ReplyFields parse(std::string_view json);

    // The member's text form; a missing or null member throws ReplyError.
    const std::string& text(std::string_view name) const;
    // Whether the reply has the member (null or not).
    bool has(std::string_view name) const;
    // As `text`, except that null reads as nothing; a missing member still throws.
    std::optional<std::string> optionalText(std::string_view name) const;
    // The text form read as a 32-bit decimal integer.
    int integer(std::string_view name) const;
    // The text form parsed again as a JSON object.
    ReplyFields object(std::string_view name) const;
    // The text form parsed again as a JSON array, each element then read as an object.
    std::vector<ReplyFields> array(std::string_view name) const;
    // The text form parsed again as a JSON array, each element as its own text form ("null" for
    // null), so that a caller can read the elements one by one and skip one it cannot read.
    std::vector<std::string> arrayTexts(std::string_view name) const;

  private:
    const std::optional<std::string>& member(std::string_view name) const;

    std::vector<std::pair<std::string, std::optional<std::string>>> members_;
};
