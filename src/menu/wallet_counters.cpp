/*
 * Reads three saved integers on each update and writes them out as decimal text, skipping a widget
 * whose handle gives null.
 */
#include "menu/wallet_counters.h"

#include <string>
#include <string_view>

#include "core/save_keys.h"
#include "core/save_store.h"

namespace {

void show(const engine::Handle<engine::Text>& text, std::string_view key) {
    if (engine::Text* t = text.get()) t->text = std::to_string(SaveStore::getInt(key));
}

}  // namespace

void WalletCounters::update() {
    show(Coins, save_keys::kScore);
    show(Grenades, save_keys::kGrenade);
    show(Health, save_keys::kGiveHealth);
}
