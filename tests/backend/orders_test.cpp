// What one account can make the server keep and send: open orders are capped, the item name is
// the server's, the payment channel a short name, and the order list bounded with the most
// recent payment first. A paid order is delivered to one game once.
#include <gtest/gtest.h>

#include "backend/database.h"
#include "backend/server_fixture.h"
#include "support/case_name.h"

namespace backend_test {
namespace {

using nlohmann::json;

class OrdersTest : public ServerTest {
  protected:
    void begin(const gameserver::ServerConfig& config) {
        start(config);
        registerAccount("ann", "secret1");
        session_ = login("ann", "secret1");
    }

    Reply order(const std::string& item = "COIN 5000", const std::string& channel = "googlepay") {
        return post("/createOrder", {{"sessionId", session_},
                                     {"payId", "COIN_5000"},
                                     {"itemName", item},
                                     {"amount", "499"},
                                     {"payChannel", channel}});
    }

    std::string session_;
};

TEST_F(OrdersTest, ItemNameComesFromThePackTable) {
    begin(cheapConfig());
    Reply r = order(std::string(7800, 'x'));
    ASSERT_EQ(r.body["code"], 200) << r.text;
    json list = orderList(session_);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["itemName"], "COIN 5000");

    gameserver::ServerConfig config = cheapConfig();
    config.packs = {{"QX.PACK", "5"}};
    config.pack_names.clear();  // a pack without a name is named by its id
    start(config);
    ASSERT_EQ(post("/createOrder", {{"sessionId", session_},
                                    {"payId", "QX.PACK"},
                                    {"itemName", "anything"},
                                    {"amount", "5"},
                                    {"payChannel", "googlepay"}})
                  .body["code"],
              200);
    EXPECT_EQ(orderList(session_)[0]["itemName"], "QX.PACK");
}

TEST_F(OrdersTest, PaymentChannelIsAShortName) {
    begin(cheapConfig());
    for (const std::string& bad :
         {std::string(33, 'g'), std::string("google pay"), std::string("<b>pay</b>"),
          std::string("pay\n"), std::string("p\xc3\xa4y")}) {
        Reply r = order("COIN 5000", bad);
        EXPECT_EQ(r.body["code"], 400) << bad;
        EXPECT_FALSE(r.body.value("msg", std::string()).empty());
    }
    EXPECT_EQ(orderList(session_), json::array());
    for (const std::string& good : {std::string(32, 'g'), std::string("google_pay-2.0")})
        EXPECT_EQ(order("COIN 5000", good).body["code"], 200) << good;
}

TEST_F(OrdersTest, OpenOrdersPerAccountAreCapped) {
    gameserver::ServerConfig config = cheapConfig();
    config.open_orders_per_account = 3;
    config.open_order_seconds = 3600;
    begin(config);
    std::vector<std::string> links;
    for (int i = 0; i < 3; ++i) {
        Reply r = order();
        ASSERT_EQ(r.body["code"], 200) << r.text;
        links.push_back(r.body["data"]["payLink"]);
    }
    Reply held = order();
    EXPECT_EQ(held.body["code"], 429);
    EXPECT_FALSE(held.body.value("msg", std::string()).empty());
    EXPECT_FALSE(held.body.contains("data"));
    EXPECT_EQ(orderList(session_).size(), 3u);

    // Another account is not held by ann's orders.
    registerAccount("bob", "secret2");
    EXPECT_FALSE(createOrder(login("bob", "secret2")).is_null());

    ASSERT_EQ(page("POST", links[0]).status, 200);  // a paid order is no longer open
    EXPECT_EQ(order().body["code"], 200);
    EXPECT_EQ(order().body["code"], 429);
    advanceClock(std::chrono::hours(2));  // unpaid orders older than an hour no longer count
    EXPECT_EQ(order().body["code"], 200);
}

TEST_F(OrdersTest, ListIsBoundedWithTheLatestPaymentFirst) {
    gameserver::ServerConfig config = cheapConfig();
    config.order_list_limit = 3;
    begin(config);
    std::vector<json> made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(order().body["data"]);
        advanceClock(std::chrono::seconds(1));
    }
    json list = orderList(session_);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i]["orderNo"], made[4 - i]["orderNo"]) << i;

    // The oldest, paid now, is listed first, so the game credits it at its next poll.
    ASSERT_EQ(page("POST", made[0]["payLink"]).status, 200);
    list = orderList(session_);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["orderNo"], made[0]["orderNo"]);
    EXPECT_EQ(list[0]["paymentStatus"], 1);
    EXPECT_EQ(list[1]["orderNo"], made[4]["orderNo"]);
}

// Numbers of the paid orders in a list.
std::vector<std::string> paidIn(const json& list) {
    std::vector<std::string> paid;
    for (const json& o : list)
        if (o["paymentStatus"] == 1) paid.push_back(o["orderNo"]);
    return paid;
}

TEST_F(OrdersTest, PaidOrderGoesToTheGameThatOrderedItOnce) {
    begin(cheapConfig());
    const std::string other = login("ann", "secret1");  // a second device, signed in earlier
    json made = createOrder(session_);
    const std::vector<std::string> it = {made["orderNo"]};
    const std::string later = login("ann", "secret1");  // and a third, signed in since
    EXPECT_EQ(orderList(other).size(), 1u);             // unpaid, it is listed to every game
    for (int i = 0; i < 24; ++i) {                      // two minutes in the menu before paying
        advanceClock(std::chrono::seconds(5));
        EXPECT_EQ(orderList(session_).size(), 1u);
    }
    ASSERT_EQ(page("POST", made["payLink"]).status, 200);
    // The ordering game waits behind the browser for most of a minute: it still counts.
    advanceClock(std::chrono::seconds(50));
    EXPECT_EQ(paidIn(orderList(other)), std::vector<std::string>{});
    EXPECT_EQ(paidIn(orderList(later)), std::vector<std::string>{});
    EXPECT_EQ(paidIn(orderList(session_)), it);
    EXPECT_FALSE(server_->database().deliveryOf(it[0])->delivered);
    advanceClock(std::chrono::seconds(5));
    EXPECT_EQ(orderList(session_), json::array());  // this poll proves the credit was flushed
    EXPECT_TRUE(server_->database().deliveryOf(it[0])->delivered);

    // Nobody gets it again: not the other games, nor a reinstall signing in afresh, nor a
    // game that stops polling for a long time.
    advanceClock(std::chrono::minutes(10));
    for (const std::string& s : {other, later, login("ann", "secret1"), session_})
        EXPECT_EQ(orderList(s), json::array());
}

struct StoppedGame {
    const char* name;
    bool got_the_list;  // killed after the list arrived and before its credit was flushed
};
using test_support::PrintTo;

class StoppedGameTest : public OrdersTest, public ::testing::WithParamInterface<StoppedGame> {};

TEST_P(StoppedGameTest, PaidOrderGoesToTheAccountsNewestSessionOnce) {
    begin(cheapConfig());
    json made = createOrder(session_);
    const std::vector<std::string> it = {made["orderNo"]};
    ASSERT_EQ(page("POST", made["payLink"]).status, 200);
    if (GetParam().got_the_list) {
        EXPECT_EQ(paidIn(orderList(session_)), it);
    }
    // The game stops; the player starts it again, which signs in afresh.
    advanceClock(std::chrono::seconds(20));
    const std::string restarted = login("ann", "secret1");
    advanceClock(std::chrono::seconds(1));
    const std::string older = login("ann", "secret1");  // (another device, a moment earlier)
    advanceClock(std::chrono::seconds(1));
    const std::string newest = login("ann", "secret1");
    EXPECT_EQ(paidIn(orderList(newest)), std::vector<std::string>{})
        << "the ordering game may still be running";
    // A minute without a poll, and the ten seconds a recorded poll may lag behind the last one:
    // that game is gone.
    advanceClock(std::chrono::seconds(55));
    EXPECT_EQ(paidIn(orderList(older)), std::vector<std::string>{});
    EXPECT_EQ(paidIn(orderList(newest)), it);
    EXPECT_EQ(orderList(newest), json::array());
    EXPECT_TRUE(server_->database().deliveryOf(it[0])->delivered);
    for (const std::string& s : {session_, restarted, older, newest})
        EXPECT_EQ(orderList(s), json::array());
}

INSTANTIATE_TEST_SUITE_P(Orders, StoppedGameTest,
                         ::testing::Values(StoppedGame{"StoppedBeforeTheList", false},
                                           StoppedGame{"KilledBetweenListAndFlush", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backend_test
