/*
 * Serves credentials from a map in memory, filled once from the page's Vault object as JSON and
 * handed back to it whole at each change.
 */
#include "frontend/web/page_vault.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace web {

namespace {

// clang-format off
EM_JS(char*, page_vault_values, (), {
    const text = JSON.stringify(typeof Vault === "object" ? Vault.values : {});
    return stringToNewUTF8(text);
});
// What Vault.store returns is dropped, so 1 means handed over, not yet kept.
EM_JS(int, page_vault_store, (const char* json), {
    if (typeof Vault !== "object" || !Vault.key) return 0;
    Vault.store(UTF8ToString(json));
    return 1;
});
// clang-format on

}  // namespace

PageCredentialVault::PageCredentialVault() {
    // stringToNewUTF8 allocates with malloc, so the text must go back through free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> text(page_vault_values(), &std::free);
    // With exceptions off, malformed JSON gives a discarded value, which is no object, so the
    // vault starts empty.
    const nlohmann::json doc = nlohmann::json::parse(text.get(), nullptr, false);
    if (!doc.is_object()) return;
    for (const auto& [key, value] : doc.items())
        if (value.is_string()) values_[key] = value.get<std::string>();
}

std::optional<std::string> PageCredentialVault::get(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool PageCredentialVault::set(std::string_view key, std::string_view value) {
    // The change is made on a copy, which replaces values_ only after the page has accepted it.
    auto changed = values_;
    changed[std::string(key)] = std::string(value);
    const std::string text = nlohmann::json(changed).dump();
    if (page_vault_store(text.c_str()) == 0) {
        engine::Log::error("the password cannot be kept: the browser offers no vault key");
        return false;
    }
    values_ = std::move(changed);
    return true;
}

}  // namespace web
