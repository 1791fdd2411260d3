// What one account can make the server keep and send: open orders are capped, the item name is
// the server's, the payment channel a short name, and the order list bounded with the most
// recent payment first. A paid order is listed to the device that bought it until that device
// acknowledges it.
#include <gtest/gtest.h>

#include "backend/database.h"
#include "backend/server_fixture.h"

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

// Two devices of one account, each with its own id and sessions.
constexpr char kPhone[] = "phone-0123456789abcdef01";
constexpr char kTablet[] = "tablet-0123456789abcdef0";

class DeviceOrdersTest : public OrdersTest {
  protected:
    Reply on(const char* device, const std::string& path, const json& body) {
        httplib::Headers headers;
        if (device) headers.emplace("X-Device-Id", device);
        return postRaw(path, body.dump(), headers);
    }
    // A paid order the phone bought; its number.
    std::string boughtOnPhone(const std::string& session) {
        Reply made = on(kPhone, "/createOrder",
                        {{"sessionId", session},
                         {"payId", "COIN_5000"},
                         {"itemName", "COIN 5000"},
                         {"amount", "499"},
                         {"payChannel", "googlepay"}});
        EXPECT_EQ(made.body["code"], 200) << made.text;
        EXPECT_EQ(page("POST", made.body["data"]["payLink"]).status, 200);
        return made.body["data"]["orderNo"];
    }
    std::vector<std::string> paidTo(const char* device, const std::string& session) {
        Reply r = on(device, "/orderList", {{"sessionId", session}});
        EXPECT_EQ(r.body["code"], 200) << r.text;
        return paidIn(r.body["data"]);
    }
    Reply ack(const char* device, const std::string& session, const std::string& numbers) {
        return on(device, "/ackOrders", {{"sessionId", session}, {"orderNos", numbers}});
    }
};

TEST_F(DeviceOrdersTest, APaidOrderIsListedToItsDeviceOnlyUntilItIsAcknowledged) {
    begin(cheapConfig());
    const std::string tablet = login("ann", "secret1");
    const std::vector<std::string> it = {boughtOnPhone(session_)};
    // Answers lost on the way: every poll lists it again, on the buying device only, for as long
    // as it takes; the other device polls for minutes and never sees it.
    for (int i = 0; i < 20; ++i) {
        advanceClock(std::chrono::seconds(5));
        EXPECT_EQ(paidTo(kPhone, session_), it);
        EXPECT_EQ(paidTo(kTablet, tablet), std::vector<std::string>{});
    }
    // The game restarts: its first poll of the new session lists it, without waiting.
    const std::string restarted = login("ann", "secret1");
    EXPECT_EQ(paidTo(kPhone, restarted), it);
    EXPECT_EQ(ack(kPhone, restarted, it[0]).body["data"]["acknowledged"], 1);
    EXPECT_TRUE(server_->database().deliveryOf(it[0])->delivered);
    // Acknowledged again (a repeat whose answer was lost): nothing more happens.
    Reply again = ack(kPhone, restarted, it[0]);
    EXPECT_EQ(again.body["code"], 200) << again.text;
    EXPECT_EQ(again.body["data"]["acknowledged"], 0);
    for (const auto& [device, session] :
         {std::pair{kPhone, restarted}, std::pair{kTablet, tablet}, std::pair{kPhone, session_}})
        EXPECT_EQ(paidTo(device, session), std::vector<std::string>{});
}

TEST_F(DeviceOrdersTest, AnOrderOfADeviceThatIsGoneGoesToTheNextDeviceThatPolls) {
    gameserver::ServerConfig config = cheapConfig();
    config.order_release_seconds = 3600;
    config.session_expiry_seconds = 86400 * 10;
    begin(config);
    const std::string tablet = login("ann", "secret1");
    const std::vector<std::string> it = {boughtOnPhone(session_)};
    EXPECT_EQ(paidTo(kPhone, session_), it);  // listed, then the phone is lost before crediting
    advanceClock(std::chrono::minutes(59));
    EXPECT_EQ(paidTo(kTablet, tablet), std::vector<std::string>{});
    advanceClock(std::chrono::minutes(2));
    EXPECT_EQ(paidTo(kTablet, tablet), it);
    EXPECT_EQ(server_->database().deliveryOf(it[0])->device, kTablet);
    // The phone comes back: the order is the tablet's now.
    EXPECT_EQ(paidTo(kPhone, session_), std::vector<std::string>{});
    EXPECT_EQ(paidTo(kTablet, tablet), it);
}

TEST_F(DeviceOrdersTest, AcknowledgementsAreCheckedAndBoundToTheAccount) {
    begin(cheapConfig());
    const std::string it = boughtOnPhone(session_);
    registerAccount("bob", "secret2");
    const std::string bob = login("bob", "secret2");
    EXPECT_EQ(ack(kPhone, bob, it).body["data"]["acknowledged"], 0);  // not bob's order
    EXPECT_FALSE(server_->database().deliveryOf(it)->delivered);
    for (const char* numbers : {"", ",", "ORD1,,ORD2"})
        EXPECT_EQ(ack(kPhone, session_, numbers).body["code"], 400) << numbers;
    EXPECT_EQ(ack(kPhone, "", it).body["code"], 401);
    // A device id that is no id is refused before anything is done.
    for (const char* device : {"short", "has space in it 0123456789", "semi;colon0123456789abcdef"})
        EXPECT_EQ(on(device, "/orderList", {{"sessionId", session_}}).status, 400) << device;
    std::string numbers = it;
    for (int i = 0; i < 1000; ++i) numbers += ",ORD" + std::to_string(i);
    EXPECT_EQ(ack(kPhone, session_, numbers).body["code"], 400);  // 1001 numbers
}

// Orders of a game that names no device, and orders stored before devices were kept, are bound
// to the first device that polls for them.
TEST_F(DeviceOrdersTest, AnOrderBoundToNoDeviceGoesToTheFirstDeviceThatPolls) {
    begin(cheapConfig());
    const std::string tablet = login("ann", "secret1");
    json made = createOrder(session_);  // without a device id
    const std::vector<std::string> it = {made["orderNo"]};
    ASSERT_EQ(page("POST", made["payLink"]).status, 200);
    EXPECT_EQ(paidTo(kTablet, tablet), it);
    EXPECT_EQ(paidTo(kPhone, session_), std::vector<std::string>{});
    EXPECT_EQ(server_->database().deliveryOf(it[0])->device, kTablet);
}

// A game that sends no device id and no acknowledgements: each of its sessions counts as a device,
// and an order listed to it is delivered by that session's next poll.
TEST_F(DeviceOrdersTest, AGameWithoutADeviceIdHasAnOrderDeliveredByItsNextPoll) {
    begin(cheapConfig());
    json made = createOrder(session_);
    const std::vector<std::string> it = {made["orderNo"]};
    ASSERT_EQ(page("POST", made["payLink"]).status, 200);
    EXPECT_EQ(paidTo(nullptr, session_), it);
    EXPECT_FALSE(server_->database().deliveryOf(it[0])->delivered);
    EXPECT_EQ(paidTo(nullptr, session_), std::vector<std::string>{});
    EXPECT_TRUE(server_->database().deliveryOf(it[0])->delivered);
    EXPECT_EQ(paidTo(kPhone, login("ann", "secret1")), std::vector<std::string>{});
}

}  // namespace
}  // namespace backend_test
