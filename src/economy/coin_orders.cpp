#include "economy/coin_orders.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "account/server_feedback.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "economy/deduction_money.h"
#include "platform/engine/counters.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/settings.h"
#include "server/http_client.h"
#include "server/reply_fields.h"

namespace keys = save_keys;

namespace coin_orders {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 4> kPrices{{
    {5000, "499"},
    {10000, "999"},
    {20000, "1999"},
    {150000, "14999"},
}};

constexpr std::array<std::pair<std::string_view, int>, 9> kCredits{{
    {"COIN_5000", 5000},
    {"COIN_10000", 10000},
    {"COIN_20000", 20000},
    {"COIN_150000", 150000},
    {"QX.AHC", 5000},
    {"QX.APC", 10000},
    {"QX.ABC", 20000},
    {"QX.ACC", 100000},
    {"QX.AMC", 200000},
}};

void banner(const std::string& text) {
    if (Tips::Ins)
        Tips::Ins->Show(text);
    else
        engine::Log::error("no banner to show \"" + text + "\"");
}

void onOrderCreated(const ServerReply* reply, bool ok) {
    server_feedback::idle();
    if (!ok || !reply) {
        banner(server_feedback::failure(reply));
        return;
    }
    ReplyFields body = ReplyFields::parse(reply->text());
    int code = body.integer("code");
    const std::string& msg = body.text("msg");
    if (code != 200) {
        banner(msg);
        return;
    }
    banner(msg);
    std::optional<std::string> link = body.object("data").optionalText("payLink");
    if (!link || link->empty()) {
        banner("payLink is null");
        return;
    }
    // The browser opens only http and https addresses; anything else is refused in the log.
    // A web address no browser took is shown for the player to open elsewhere.
    if (!engine::World::exists()) return;
    const bool opened = engine::World::current().services().browser->open(*link);
    if (!opened && engine::Browser::isWebAddress(*link) && DeductionMoney::instance)
        DeductionMoney::instance->showPayLink(*link);
}

}  // namespace

std::string GetPrice(int coin) {
    for (auto [pack, price] : kPrices)
        if (pack == coin) return std::string(price);
    return "";
}

int ProcessPayment(const std::optional<std::string>& payId) {
    if (!payId) return 0;
    for (auto [id, coins] : kCredits)
        if (id == *payId) return coins;
    return 0;
}

void order(int coin) {
    std::string digits = std::to_string(coin);
    server_feedback::busy();
    HttpClient::Ins().CreateOrder("COIN_" + digits, "COIN " + digits, GetPrice(coin),
                                  onOrderCreated);
}

void poll() { HttpClient::Ins().CheckOrder(onOrderList); }

namespace {

// Credits one listed order when it is paid and not yet credited here.
void creditListed(const ReplyFields& listed) {
    const std::string& orderNo = listed.text("orderNo");
    if (SaveStore::getInt(orderNo) == 1) return;
    std::optional<std::string> payId = listed.optionalText("payId");
    if (listed.integer("paymentStatus") != engine::Settings::current().paid_status) return;
    // Marking it would overwrite the game's own state under that key.
    if (keys::isGameKey(orderNo)) {
        engine::Log::error("order \"" + orderNo +
                           "\" not credited: its number is a key the game itself uses");
        return;
    }
    const std::int32_t balance = SaveStore::getInt(keys::kScore);
    const int coins = ProcessPayment(payId);
    const std::int32_t credited = engine::saturatingAdd(balance, coins);
    if (credited - static_cast<std::int64_t>(balance) < coins) {
        engine::Log::error("order \"" + orderNo + "\": " +
                           std::to_string(coins - (static_cast<std::int64_t>(credited) - balance)) +
                           " of its " + std::to_string(coins) +
                           " coins do not fit the balance and were not credited");
    }
    // The credit and its mark land in one flush, so a crash cannot credit it twice.
    SaveStore::setInt(keys::kScore, credited);
    SaveStore::setInt(orderNo, 1);
    SaveStore::flush();
    // The counter alone changes quietly; the player is told what the payment brought.
    if (credited > balance) banner("+" + std::to_string(credited - balance) + " coins");
}

}  // namespace

void onOrderList(const ServerReply* reply, bool ok) {
    if (!ok || !reply) return;
    try {
        ReplyFields body = ReplyFields::parse(reply->text());
        if (body.integer("code") != 200) return;
        const std::vector<std::string> listed = body.arrayTexts("data");
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // An entry that is no order at all is skipped, so it cannot hold back the credits
            // of the others; an order missing one of its members ends the reply.
            std::optional<ReplyFields> entry;
            try {
                entry = ReplyFields::parse(listed[i]);
            } catch (const ReplyError& e) {
                engine::Log::error("order list reply: entry " + std::to_string(i + 1) +
                                   " skipped: " + e.what());
                continue;
            }
            creditListed(*entry);
        }
    } catch (const ReplyError& e) {
        engine::Log::error(std::string("order list reply: ") + e.what());
    }
}

}  // namespace coin_orders
