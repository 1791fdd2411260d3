#pragma once
// Coin top-ups: ordering a pack through the game server, and crediting every paid order that
// the server lists, once per device.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/reply_fields.h"

class ServerReply;

namespace coin_orders {

// The price text the server is asked for a pack of `coin` coins; empty for an unknown pack.
std::string GetPrice(int coin);
// Coins credited for a listed order's pack id; 0 for an unknown or missing id.
int ProcessPayment(const std::optional<std::string>& payId);

// Asks the server for an order of a pack of `coin` coins and opens its payment page.
void order(int coin);
// Asks the server for the session's orders; the reply credits the paid ones.
void poll();
// Handles an "/orderList" reply: each paid order not yet credited here adds its coins, and
// every listed order credited here is acknowledged once its credit is saved.
void onOrderList(const ServerReply* reply, bool ok);

// An "/orderList" body as read, before anything is credited: its "code", and for a list each
// entry's members or why it is no order. `error` says why the body itself could not be read.
struct ListedOrders {
    int code = 0;
    std::vector<std::variant<ReplyFields, std::string>> entries;
    std::string error;
};
// Touches nothing but `body`, so it may run on any thread.
ListedOrders readOrderList(std::string_view body);

}  // namespace coin_orders
