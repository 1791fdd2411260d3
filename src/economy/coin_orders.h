#pragma once
// Coin top-ups: ordering a pack through the game server, and crediting every paid order that
// the server lists, once per device.
#include <optional>
#include <string>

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
// Handles an "/orderList" reply: each paid order not yet credited here adds its coins.
void onOrderList(const ServerReply* reply, bool ok);

}  // namespace coin_orders
