#include "economy/coin_orders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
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
#include "server/data_utils.h"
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
    std::optional<ReplyFields> read;
    int code = 0;
    try {
        read = ReplyFields::parse(reply->text());
        code = read->integer("code");
        read->text("msg");
    } catch (const ReplyError& e) {
        // Not read as far as its message (not JSON, a proxy's page, a body cut short): the
        // player is told as for a failed request rather than left without an answer.
        engine::Log::error(std::string("order reply not readable: ") + e.what());
        banner("Http Error");
        return;
    }
    const ReplyFields& body = *read;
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

ListedOrders readOrderList(std::string_view body) {
    ListedOrders list;
    try {
        ReplyFields reply = ReplyFields::parse(body);
        list.code = reply.integer("code");
        if (list.code != 200) return list;
        for (std::string& text : reply.arrayTexts("data")) {
            try {
                list.entries.emplace_back(ReplyFields::parse(text));
            } catch (const ReplyError& e) {
                list.entries.emplace_back(std::string(e.what()));
            }
        }
    } catch (const ReplyError& e) {
        list.error = e.what();
    }
    return list;
}

void poll() {
    // A long list is parsed off the frame; the frame it arrives in only credits.
    HttpClient::Ins().CheckOrder(onOrderList, [](const std::string& body) {
        return std::make_shared<const ListedOrders>(readOrderList(body));
    });
}

namespace {

// Credits one listed order when it is paid and not yet credited here. Gives whether the order
// is credited here now, so the server may be told.
bool creditListed(const ReplyFields& listed) {
    const std::string& orderNo = listed.text("orderNo");
    // Listed again although marked: the acknowledgement was lost or is still waiting.
    if (SaveStore::getInt(orderNo) == 1) return true;
    std::optional<std::string> payId = listed.optionalText("payId");
    if (listed.integer("paymentStatus") != engine::Settings::current().paid_status) return false;
    // Marking it would overwrite the game's own state under that key.
    if (keys::isGameKey(orderNo)) {
        engine::Log::error("order \"" + orderNo +
                           "\" not credited: its number is a key the game itself uses");
        return false;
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
    return true;
}

void onAcknowledged(const ServerReply* reply, bool ok) {
    // A lost acknowledgement costs nothing: the orders are listed again and acknowledged again.
    if (!ok || !reply) return;
    try {
        ReplyFields body = ReplyFields::parse(reply->text());
        if (body.integer("code") != 200)
            engine::Log::error("order acknowledgement refused: " + body.text("msg"));
    } catch (const ReplyError& e) {
        engine::Log::error(std::string("order acknowledgement reply: ") + e.what());
    }
}

// Tells the server which orders are credited here once their credits are on disk; never before,
// so an order whose credit a crash or a full disk lost is listed, and credited, again.
void acknowledgeWhenSaved(std::vector<std::string> credited) {
    if (credited.empty()) return;
    // A later list holds every order of an earlier one that is still unacknowledged, so the
    // newest waiting acknowledgement replaces an older one.
    SaveStore::whenSaved("coin order acknowledgement", [credited = std::move(credited)] {
        if (DataUtils::sessionid().empty()) return;
        // The server takes at most this many numbers at once.
        constexpr std::size_t kPerRequest = 1000;
        for (std::size_t from = 0; from < credited.size(); from += kPerRequest) {
            const auto end = credited.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(credited.size(), from + kPerRequest));
            HttpClient::Ins().AckOrders({credited.begin() + static_cast<std::ptrdiff_t>(from), end},
                                        onAcknowledged);
        }
    });
}

}  // namespace

void onOrderList(const ServerReply* reply, bool ok) {
    if (!ok || !reply) return;
    const ListedOrders* read = reply->digested<ListedOrders>();
    ListedOrders here;
    if (!read) here = readOrderList(reply->text());
    const ListedOrders& list = read ? *read : here;
    if (!list.error.empty()) {
        engine::Log::error("order list reply: " + list.error);
        return;
    }
    if (list.code != 200) return;
    std::vector<std::string> credited;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const auto& entry = list.entries[i];
        // An entry that is no order at all is skipped, so it cannot hold back the credits of
        // the others; an order missing one of its members ends the reply.
        if (const auto* why = std::get_if<std::string>(&entry)) {
            engine::Log::error("order list reply: entry " + std::to_string(i + 1) +
                               " skipped: " + *why);
            continue;
        }
        const auto& order = std::get<ReplyFields>(entry);
        try {
            if (creditListed(order)) credited.push_back(order.text("orderNo"));
        } catch (const ReplyError& e) {
            // The orders before it stay credited; the rest wait for the next poll.
            engine::Log::error("order list reply: entry " + std::to_string(i + 1) +
                               " ends the reply: " + e.what());
            break;
        }
    }
    acknowledgeWhenSaved(std::move(credited));
}

}  // namespace coin_orders
