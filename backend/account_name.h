#pragma once
// Account names as players type them: one spelling per name and nothing a reader cannot see.
// A name is kept in Unicode NFC, so a letter typed precomposed ("é") or as a letter and a
// combining accent is the same name; the database then compares names without ASCII case.
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"
#include "backend/game_api.h"

namespace gameserver {

class AccountName {
  public:
    static constexpr std::size_t kMinCharacters = 3;
    static constexpr std::size_t kMaxCharacters = 32;

    // The NFC form of valid UTF-8 text (the JSON parser checked it already); none for text
    // that is no valid UTF-8.
    static std::optional<std::string> normalise(std::string_view text);
    // Why `name` (in NFC) cannot be a new account's name, for the player; empty when it can.
    // Refused: too short or long, control and format characters (zero-width and joining
    // characters, text-direction marks, overrides and isolates), other invisible characters,
    // unassigned and private-use ones, and any space but the plain one, which may not begin or
    // end a name.
    static std::string problem(std::string_view name);

    // Before "/register", "/login" and "/changePassword" run: puts the body's "userName" in
    // its stored form, or gives the refusal of a new name that breaks the rules above. A name
    // stored before names were normalised, in another spelling than NFC, is still found under
    // the spelling it was registered with.
    static std::optional<ApiReply> prepare(const std::string& path, GameApi::Fields& fields,
                                           Database& database);
};

}  // namespace gameserver
