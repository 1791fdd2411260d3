// The payment page behind a pay link: shown, paid once, and closed to every other token.
#include <gtest/gtest.h>

#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;

class PayPageTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        registerAccount("ann", "secret1");
        session_ = login("ann", "secret1");
        order_ = createOrder(session_, "COIN_10000", "999");
        link_ = order_["payLink"];
    }

    std::string session_;
    json order_;
    std::string link_;
};

TEST_F(PayPageTest, ShowsTheOrderWithAPayButton) {
    auto res = client().Get(link_.substr(server_->publicBase().size()).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    EXPECT_NE(res->body.find(order_["orderNo"].get<std::string>()), std::string::npos);
    EXPECT_NE(res->body.find("COIN 10000"), std::string::npos);
    EXPECT_NE(res->body.find("9.99 USD"), std::string::npos);
    EXPECT_NE(res->body.find("<form method=\"post\">"), std::string::npos);
    EXPECT_EQ(orderList(session_)[0]["paymentStatus"], 0);  // looking pays nothing
}

TEST_F(PayPageTest, PostPaysOnceAndAgainChangesNothing) {
    Reply paid = page("POST", link_);
    EXPECT_EQ(paid.status, 200);
    EXPECT_NE(paid.text.find("Payment received"), std::string::npos);
    json listed = orderList(session_)[0];
    EXPECT_EQ(listed["paymentStatus"], 1);
    EXPECT_TRUE(listed["paidAt"].is_number_integer());

    Reply again = page("POST", link_);
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(again.text.find("already paid"), std::string::npos);
    // The poll above delivered it; paid again, it is not delivered a second time.
    EXPECT_EQ(orderList(session_), json::array());

    Reply shown = page("GET", link_);
    EXPECT_NE(shown.text.find("Order paid"), std::string::npos);
    EXPECT_EQ(shown.text.find("<form"), std::string::npos);
}

TEST_F(PayPageTest, OtherTokensFindNothingAndPayNothing) {
    std::string token = link_.substr(link_.rfind('/') + 1);
    std::string flipped = token;
    flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
    const std::string paths[] = {
        "/pay/" + flipped, "/pay/" + token.substr(0, 63), "/pay/" + token + "0",
        "/pay/ABCDEF",     "/pay/%2e%2e%2fgameserver.db", "/pay/",
    };
    for (const std::string& path : paths) {
        for (const char* method : {"GET", "POST"}) {
            auto res = std::string(method) == "GET" ? client().Get(path.c_str())
                                                    : client().Post(path.c_str());
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 404) << method << " " << path;
            EXPECT_EQ(res->body.find(order_["orderNo"].get<std::string>()), std::string::npos);
        }
    }
    EXPECT_EQ(orderList(session_)[0]["paymentStatus"], 0);
}

TEST_F(PayPageTest, ItemNameIsShownAsText) {
    gameserver::ServerConfig config = cheapConfig();
    config.pack_names["COIN_5000"] = "<script>alert(1)</script>";
    start(config);
    std::string session = login("ann", "secret1");
    Reply shown = page("GET", createOrder(session)["payLink"]);
    EXPECT_EQ(shown.text.find("<script>"), std::string::npos);
    EXPECT_NE(shown.text.find("&lt;script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace backend_test
