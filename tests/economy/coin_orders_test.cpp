// Coin top-ups against a real HTTPS server on loopback that answers as the test tells it.
#include "economy/coin_orders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "account/server_feedback.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "economy/deduction_money.h"
#include "platform/services/http_transport.h"
#include "platform/services/settings.h"
#include "platform/world_fixture.h"
#include "scenes/login_scene.h"
#include "server/client_fixture.h"
#include "server/data_utils.h"
#include "support/memory_store.h"

namespace {

using nlohmann::json;

// The client test's loopback server and settings, with a wallet and the real banner.
class CoinOrders : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        engine::Settings::current().paid_status = 1;
        SaveStore::resetInMemory();
        // The session id is shared state that outlives the fixture, so TearDown clears it again.
        // While it is set, frames that a test runs can also bring on the five-second order poll.
        DataUtils::sessionid() = "session-1";
        ensureBanner(h.world);
        wallet = &h.world.createObject("wallet").addComponent<DeductionMoney>();
    }
    void TearDown() override {
        DataUtils::sessionid().clear();
        ClientTest::TearDown();
    }
    static tls_test::Server& server() { return shared(); }

    // Frames until every exchange has had its callback.
    void settle() {
        // Each pass runs a frame before it looks at the count, so even an exchange that has
        // already ended gets a frame to deliver its callback. A failed ASSERT here only leaves
        // settle(); the calling test goes on to its own checks.
        ASSERT_TRUE(tls_test::pumpUntil([&] {
            h.frames(1);
            return engine::HttpTransport::instance().inFlight() == 0;
        }));
    }
    void listOrders(const json& orders) {
        // A braced list of pairs that each begin with a string becomes a JSON object, so the
        // orders arrive under "data" in a reply whose code is 200.
        server().respondWith(200, json{{"code", 200}, {"msg", "ok"}, {"data", orders}}.dump());
        // Polling directly spares the test five seconds of frames and fixes the moment at which
        // the list is read.
        coin_orders::poll();
        settle();
    }
    // The text is read whether or not the banner is on screen, so a test that cares about silence
    // has to ask bannerShown() as well.
    std::string banner() { return Tips::Ins->msgTxt->text; }
    bool bannerShown() { return Tips::Ins->bg->gameObject().activeInHierarchy(); }
    engine::RecordingBrowser& browser() {
        // The cast is unchecked and holds only while the services still carry the recording
        // browser. A test that installs another one must not call browser().
        return static_cast<engine::RecordingBrowser&>(*h.world.services().browser);
    }

    HeadlessWorld h;
    // Points at a component that belongs to the world, so it is never deleted here.
    DeductionMoney* wallet = nullptr;
};

// payId is taken as json and not as a string so that a test can pass nullptr for a null id. Status
// 1 is a paid order; 0 is one that is still unpaid.
json order(const std::string& no, json payId, int status = 1) {
    return {{"orderNo", no}, {"payId", payId}, {"paymentStatus", status}};
}

}  // namespace

TEST_F(CoinOrders, PackOrderSendsItsIdNameAndPriceThenOpensThePayPage) {
    // The 3000 pack has no price text, yet its order is still sent, with an empty amount.
    const std::tuple<int, const char*, const char*, const char*> packs[] = {
        {20000, "COIN_20000", "COIN 20000", "1999"},
        {5000, "COIN_5000", "COIN 5000", "499"},
        {3000, "COIN_3000", "COIN 3000", ""},
    };
    for (auto [coin, id, name, price] : packs) {
        // Forgets the requests of the round before, so that the count of 1 and seen()[0] below
        // belong to this pack.
        server().reset();
        server().respondWith(
            200, R"({"code":200,"msg":"order made","data":{"payLink":"https://pay.example/p/1"}})");
        wallet->RechargeForCoin(coin);
        settle();
        ASSERT_EQ(server().requestCount(), 1u);
        json sent = json::parse(server().seen()[0].body);
        EXPECT_EQ(server().seen()[0].path, "/gameapi/createOrder");
        EXPECT_EQ(sent["payId"], id);
        EXPECT_EQ(sent["itemName"], name);
        EXPECT_EQ(sent["amount"], price);
    }
    // The browser's list is not reset between rounds, so it holds one opened page for each of the
    // three packs.
    EXPECT_EQ(browser().opened.size(), 3u);
    EXPECT_EQ(banner(), "order made");
    EXPECT_EQ(SaveStore::getInt("score"), 0);  // nothing is credited by ordering
}

TEST_F(CoinOrders, OrderRefusalsAndLinksThatAreNotOpened) {
    // A refusal inside an HTTP 200 shows the server's own message, while an HTTP 500 shows a fixed
    // text and ignores the "down" in its body. In the last row "data" is a string that itself
    // holds JSON: it is unpacked, and the link found in it is then turned down for its scheme.
    const std::tuple<int, const char*, const char*, size_t> replies[] = {
        {200, R"({"code":401,"msg":"please sign in"})", "please sign in", 0},
        {500, R"({"code":500,"msg":"down"})", "Http Error", 0},
        {200, R"({"code":200,"msg":"made","data":{"payLink":null}})", "made", 0},
        {200, R"({"code":200,"msg":"made","data":"{\"payLink\":\"file:///etc/passwd\"}"})", "made",
         0},
    };
    for (auto [status, body, first, opened] : replies) {
        server().respondWith(status, body);
        // Banners are shown one after another, so without this wait banner() could still read the
        // message of the row before. At 60 frames a second it lasts about 6.7 seconds.
        h.frames(400);  // let earlier banners pass
        wallet->RechargeForCoin(5000);
        settle();
        EXPECT_EQ(banner(), first) << body;
        EXPECT_EQ(browser().opened.size(), opened) << body;
    }
    // Only the file link in the last row gives this line; the log is not cleared between rows, so
    // one look at the end is enough.
    EXPECT_TRUE(h.log.containsError("only http and https"));
}

TEST_F(CoinOrders, OrderRepliesThatCannotBeReadStopAtTheMissingMemberWithALogLineAndABanner) {
    struct Case {
        const char* body;
        const char* banner;  // the one banner shown, or null for none
        const char* error;   // in the log
    };
    const Case cases[] = {
        // Not read as far as the message: told as a failed request.
        {"not json", "Http Error", "not JSON"},
        {"<html><body>Bad gateway</body></html>", "Http Error", "not JSON"},
        {R"({"code":200,"msg":"ma)", "Http Error", "not JSON"},
        {R"({"code":200})", "Http Error", "\"msg\" is missing"},
        {R"({"code":"x","msg":"made"})", "Http Error", "not a 32-bit integer"},
        {R"({"code":200,"msg":"made"})", "made", "\"data\" is missing"},
        {R"({"code":200,"msg":"made","data":{}})", "made", "\"payLink\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        h.frames(400);  // let earlier banners pass
        h.log.clear();
        server().respondWith(200, c.body);
        wallet->RechargeForCoin(5000);
        settle();
        EXPECT_EQ(bannerShown(), c.banner != nullptr);
        if (c.banner) {
            EXPECT_EQ(banner(), c.banner);
        }
        EXPECT_TRUE(h.log.containsError(c.error));
        h.frames(200);  // nothing follows it
        EXPECT_FALSE(bannerShown());
    }
    EXPECT_TRUE(browser().opened.empty());
}

TEST_F(CoinOrders, AnEmptyPayLinkIsReportedAfterTheServersMessage) {
    // An empty link differs from a missing one: a missing payLink only leaves a log line, while an
    // empty one also gets a banner of its own.
    server().respondWith(200, R"({"code":200,"msg":"made","data":{"payLink":""}})");
    wallet->RechargeForCoin(5000);
    settle();
    EXPECT_EQ(banner(), "made");
    // The second message waits for the first to finish, so it can be read only after these frames.
    h.frames(200);
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(banner(), "payLink is null");
    EXPECT_TRUE(browser().opened.empty());
}

TEST_F(CoinOrders, PaidOrdersAreCreditedOncePerDevice) {
    json list =
        json::array({order("A1", "COIN_5000"), order("A2", "QX.ACC"), order("A3", "COIN_20000", 0),
                     order("A4", "COIN_7000"), order("A5", nullptr)});
    listOrders(list);
    EXPECT_EQ(SaveStore::getInt("score"), 105000);
    // The mark is an integer 1 saved under the order number itself, which is why order numbers
    // share one key space with the game's own saves.
    for (const char* no : {"A1", "A2", "A4", "A5"}) EXPECT_EQ(SaveStore::getInt(no), 1) << no;
    EXPECT_EQ(SaveStore::getInt("A3"), 0);  // not paid yet: not marked

    // The same list again adds nothing, because the marks of the first pass are found.
    listOrders(list);
    EXPECT_EQ(SaveStore::getInt("score"), 105000);

    // Since an unpaid order was left unmarked, it can still be credited once its status changes:
    // 105000 + 20000 = 125000.
    list[2]["paymentStatus"] = 1;  // paid later
    listOrders(list);
    EXPECT_EQ(SaveStore::getInt("score"), 125000);
    EXPECT_EQ(SaveStore::getInt("A3"), 1);
}

TEST_F(CoinOrders, OrderNumbersThatAreGameKeysAreNeverCredited) {
    // The key exists but reads 0, just as an order number without a mark does, so a value of 0
    // alone must not make the order pass as new.
    SaveStore::setInt("level12", 0);
    listOrders(json::array({order("level12", "COIN_5000"), order("Customized3", "COIN_5000"),
                            order("score", "COIN_5000"), order("ok-1", "COIN_5000")}));
    // Only "ok-1" is paid. The other three would have overwritten a level, a customization or the
    // balance with their mark.
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
    EXPECT_EQ(SaveStore::getInt("level12"), 0);
    EXPECT_EQ(SaveStore::getString("Customized3"), "");
    EXPECT_TRUE(h.log.containsError("\"level12\" not credited"));
}

TEST_F(CoinOrders, AMalformedOrderEndsTheReplyButKeepsEarlierCredits) {
    // B2 has no payId at all, which ends the reading of the list, so B3 is never reached. This is
    // unlike a null payId, which is accepted and brings nothing.
    listOrders(json::array({order("B1", "COIN_5000"),
                            {{"orderNo", "B2"}, {"paymentStatus", 1}},
                            order("B3", "COIN_5000")}));
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
    EXPECT_EQ(SaveStore::getInt("B3"), 0);
    EXPECT_TRUE(h.log.containsError("payId"));

    // None of these replies holds an order that can be credited; in the last one "data" is a
    // string whose list has the number 1 as its only entry.
    for (const char* body : {"not json", R"({"code":401})", R"({"code":200,"data":"[1]"})"}) {
        server().respondWith(200, body);
        coin_orders::poll();
        settle();
    }
    // The body alone would be worth 5000 coins, so an unchanged balance shows that the HTTP status
    // is checked before the orders are credited.
    server().respondWith(
        500, R"({"code":200,"data":[{"orderNo":"B9","payId":"COIN_5000","paymentStatus":1}]})");
    coin_orders::poll();
    settle();
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
}

TEST_F(CoinOrders, AnEntryThatIsNoOrderIsSkippedAndTheOthersAreCredited) {
    listOrders(json::array({order("C1", "COIN_5000"), 42, "text", nullptr, json::array({1}),
                            order("C2", "COIN_10000")}));
    EXPECT_EQ(SaveStore::getInt("score"), 15000);
    EXPECT_EQ(SaveStore::getInt("C2"), 1);
    // The log counts entries from 1, so 42 is entry 2 and the inner array is entry 5. C2 comes
    // sixth and is still paid: 5000 + 10000 = 15000.
    EXPECT_TRUE(h.log.containsError("entry 2 skipped"));
    EXPECT_TRUE(h.log.containsError("entry 5 skipped"));
}

TEST_F(CoinOrders, EachCreditAndItsMarkReachStorageInTheSameFlush) {
    // The recorder has to be in place before the poll, as it keeps a copy of the stored entries
    // after each flush.
    FlushRecorder* recorder = useFlushRecorder();
    listOrders(json::array(
        {order("D1", "COIN_5000"), order("D2", "COIN_5000"), order("D3", "COIN_5000")}));
    // Without a flush the loop below would pass with nothing checked, and back() on an empty list
    // is undefined.
    ASSERT_FALSE(recorder->afterEachFlush.empty());
    // Whatever flush a crash follows, the stored balance pays exactly the stored marks.
    for (const auto& onDisk : recorder->afterEachFlush) {
        int marks = 0;
        // Each mark found adds 1. With D1 and D2 stored, for example, the balance stored beside
        // them must be exactly 10000.
        for (const char* no : {"D1", "D2", "D3"}) marks += onDisk.contains(no);
        auto score = onDisk.find("score");
        // Before the first credit is stored there may be no "score" entry at all, which counts as
        // a balance of 0.
        EXPECT_EQ(score == onDisk.end() ? 0 : std::get<std::int32_t>(score->second), 5000 * marks);
    }
    const auto& last = recorder->afterEachFlush.back();
    EXPECT_EQ(last.at("score"), engine::SaveValue(15000));
    EXPECT_EQ(last.at("D3"), engine::SaveValue(1));
}

TEST_F(CoinOrders, ACreditThatWouldPassTheLargestIntCreditsWhatFitsAndLogsTheRest) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Leaves room for 1000 coins, so E1 loses 4000 of its 5000. The balance is then full and all
    // 200000 of E2 are left over.
    SaveStore::setInt("score", kMax - 1000);
    listOrders(json::array({order("E1", "COIN_5000"), order("E2", "QX.AMC")}));
    EXPECT_EQ(SaveStore::getInt("score"), kMax);
    // Both orders are marked although they were not paid in full, so a later poll does not credit
    // the remainder.
    EXPECT_EQ(SaveStore::getInt("E1"), 1);
    EXPECT_EQ(SaveStore::getInt("E2"), 1);
    EXPECT_TRUE(h.log.containsError("\"E1\": 4000 of its 5000 coins do not fit"));
    EXPECT_TRUE(h.log.containsError("\"E2\": 200000 of its 200000 coins do not fit"));
}

TEST_F(CoinOrders, ThePollRunsEveryFiveSecondsOnlyWithASession) {
    DataUtils::sessionid().clear();
    // Twelve seconds without a session, more than two whole poll intervals, send nothing.
    h.frames(60 * 12);
    EXPECT_EQ(server().requestCount(), 0u);
    DataUtils::sessionid() = "s";
    // The wait counts from the arrival of the session. A timer that had run freely through the
    // twelve seconds would fire at fifteen, three seconds into these 295 frames.
    h.frames(60 * 5 - 5);
    EXPECT_EQ(server().requestCount(), 0u);
    // These ten frames carry the wait from 4.9 to just over 5 seconds, so the first poll falls
    // within them.
    h.frames(10);
    settle();
    EXPECT_EQ(server().requestCount(), 1u);
    EXPECT_EQ(server().seen()[0].path, "/gameapi/orderList");
    h.frames(60 * 5);
    settle();
    EXPECT_EQ(server().requestCount(), 2u);
}

namespace {

// The price is found by exact pack size. A size that is not sold, zero and a negative number all
// give an empty text and no error.
TEST(CoinPacks, EachPackHasItsPriceText) {
    const std::pair<int, const char*> prices[] = {
        {5000, "499"}, {10000, "999"}, {20000, "1999"}, {150000, "14999"},
        {3000, ""},    {0, ""},        {-5000, ""},
    };
    for (auto [coin, price] : prices) EXPECT_EQ(coin_orders::GetPrice(coin), price) << coin;
}

// Pay ids must match exactly, case included. "COIN_7000" brings 0, so the number in an id is not
// simply read out as its coins, and two different ids can bring the same amount.
TEST(CoinPacks, EachPayIdCreditsItsCoins) {
    const std::pair<const char*, int> credits[] = {
        {"COIN_5000", 5000}, {"COIN_10000", 10000}, {"COIN_20000", 20000}, {"COIN_150000", 150000},
        {"QX.AHC", 5000},    {"QX.APC", 10000},     {"QX.ABC", 20000},     {"QX.ACC", 100000},
        {"QX.AMC", 200000},  {"COIN_7000", 0},      {"coin_5000", 0},      {"", 0},
    };
    for (auto [payId, coins] : credits)
        EXPECT_EQ(coin_orders::ProcessPayment(std::string(payId)), coins) << payId;
    // No pay id at all counts like an unknown one, which is how an order with a null payId ends up
    // marked but unpaid.
    EXPECT_EQ(coin_orders::ProcessPayment(std::nullopt), 0);
}

}  // namespace

// The spinner runs from the press to the answer; a server that never answers is named as such
// when the wait runs out, and one that cannot be reached as no connection.
TEST_F(CoinOrders, ASpinnerRunsUntilTheAnswerAndASilentOrAbsentServerIsNamed) {
    engine::PlatformState& platform = h.world.platform();
    server().respondWith(200, R"({"code":200,"msg":"order made","data":{"payLink":""}})");
    wallet->RechargeForCoin(5000);
    EXPECT_TRUE(platform.activityRunning);
    settle();
    EXPECT_FALSE(platform.activityRunning);

    engine::Settings::current().http_timeout = 0.2;
    server().respond([](const httplib::Request&, httplib::Response& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        r.set_content("{}", "application/json");
    });
    h.frames(400);  // let earlier banners pass
    wallet->RechargeForCoin(5000);
    EXPECT_TRUE(platform.activityRunning);
    settle();
    EXPECT_FALSE(platform.activityRunning);
    EXPECT_EQ(banner(), server_feedback::kNoAnswer);
    EXPECT_EQ(SaveStore::getInt("score"), 0);

    // No server to reach at all (a closed port): the order says there is no connection.
    engine::Settings::current().server_base = "https://127.0.0.1:1/gameapi";
    h.frames(400);
    wallet->RechargeForCoin(5000);
    settle();
    EXPECT_EQ(banner(), server_feedback::kNoConnection);
    EXPECT_EQ(SaveStore::getInt("score"), 0);
}

// Coins that a paid order brings are announced with their amount; an order that brings none is
// credited quietly.
TEST_F(CoinOrders, CreditedCoinsAreAnnounced) {
    // The order that brings nothing comes first. If it were announced, its banner would be up
    // before "+5000 coins" and the text check would fail.
    listOrders(json::array({order("n-1", "COIN_7000"), order("n-2", "COIN_5000")}));
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(banner(), "+5000 coins");
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
}

namespace {

struct NoBrowser : engine::Browser {
  protected:
    // Reports each link as not opened, which sends the wallet to its fallback panel.
    bool launch(const std::string&) override { return false; }
};

}  // namespace

// With no browser to open it, the pay link is shown on the screen with a button that copies it;
// an address that is no web page is never shown.
TEST_F(CoinOrders, APayLinkNoBrowserTookIsShownWithAButtonThatCopiesIt) {
    h.world.services().browser = std::make_unique<NoBrowser>();
    engine::GameObject& panel = h.world.createObject("PayLinkPanel");
    // The panel starts hidden, so finding it active later can only come from the order.
    panel.setActive(false);
    auto& text = h.world.createObject("PayLinkText", &panel).addComponent<engine::Text>();
    wallet->PayLinkPanel = panel.handle();
    wallet->PayLinkText = engine::handle(text);
    h.frames(1);
    const std::string link = "https://pay.example/p/9";
    // The link is pasted between two raw strings that supply its quotes. It is not escaped, so it
    // must hold no quote or backslash.
    server().respondWith(200,
                         R"({"code":200,"msg":"order made","data":{"payLink":")" + link + R"("}})");
    wallet->RechargeForCoin(5000);
    settle();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(text.text, link);
    wallet->CopyPayLink();
    EXPECT_EQ(h.world.platform().clipboardText, link);
    // Closed before the second order, so a panel that is still hidden afterwards shows that the
    // file link did not open it.
    wallet->ClosePayLink();
    EXPECT_FALSE(panel.activeSelf());

    server().respondWith(
        200, R"({"code":200,"msg":"order made","data":{"payLink":"file:///etc/passwd"}})");
    wallet->RechargeForCoin(5000);
    settle();
    EXPECT_FALSE(panel.activeSelf());
    // The text still holds the first link: the refused address was not even written into the
    // hidden panel.
    EXPECT_EQ(text.text, link);
}

namespace {

// A store whose disk is full while the test says so.
class FullDiskStore : public engine::MemoryStoreBackend {
  public:
    bool full = false;
    void commit(std::span<const engine::StoreChange> changes) override {
        if (full)
            throw engine::StoreError(engine::StoreError::Kind::Unusable,
                                     "save.db: cannot save: database or disk is full");
        engine::MemoryStoreBackend::commit(changes);
    }
};

}  // namespace

TEST_F(CoinOrders, AnOrderIsAcknowledgedOnlyOnceItsCreditIsOnDiskAndNeverCreditedTwice) {
    auto owned = std::make_unique<FullDiskStore>();
    FullDiskStore& store = *owned;
    SaveStore::useBackend(std::move(owned));
    const json list = json::array({order("C1", "COIN_5000")});
    auto acknowledgements = [&] {
        std::vector<std::string> sent;
        for (const auto& r : server().seen())
            if (r.path == "/gameapi/ackOrders") sent.push_back(json::parse(r.body)["orderNos"]);
        return sent;
    };

    store.full = true;
    listOrders(list);
    EXPECT_EQ(SaveStore::getInt("score"), 5000);  // credited in memory, not on disk
    listOrders(list);                             // listed again: marked, so not credited again
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
    EXPECT_EQ(acknowledgements(), std::vector<std::string>{});
    h.frames(2);
    EXPECT_EQ(banner(), "Progress can't be saved: the disk is full");
    EXPECT_FALSE(store.entries.contains("C1"));

    // Room again: the frame loop's retry writes the credit, and only then is it acknowledged
    // (the wallet's own polls may list and acknowledge it again meanwhile).
    store.full = false;
    h.frames(400);
    settle();
    EXPECT_EQ(std::get<std::int32_t>(store.entries.at("score")), 5000);
    EXPECT_EQ(std::get<std::int32_t>(store.entries.at("C1")), 1);
    const std::size_t acknowledged = acknowledgements().size();
    EXPECT_GE(acknowledged, 1u);
    EXPECT_TRUE(h.log.contains("Progress is saved again") || banner() == "Progress is saved again");

    // Its acknowledgement was lost: listed once more, it is acknowledged again, not credited.
    listOrders(list);
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
    EXPECT_EQ(acknowledgements(), std::vector<std::string>(acknowledged + 1, "C1"));
    for (const auto& r : server().seen()) {
        auto device = r.headers.find("X-Device-Id");
        ASSERT_NE(device, r.headers.end()) << r.path;
        EXPECT_EQ(device->second, DataUtils::deviceId());
    }
}
