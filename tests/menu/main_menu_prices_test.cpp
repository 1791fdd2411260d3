// Every price and pack the "MainMenu" scene puts on a button buys what it says: the shop's
// grenade and health packs, the four rentals and their renewals, and the four coin packs, which
// order from a loopback game server.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/pay_page.h"
#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/coin_orders.h"
#include "menu/main_menu_ui.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/http_transport.h"
#include "platform/services/settings.h"
#include "platform/ui/widgets.h"
#include "scenes/main_menu_scene.h"
#include "scenes/screen_layouts.h"
#include "server/data_utils.h"
#include "server/tls_test_server.h"

namespace {

namespace keys = save_keys;

// At this size a float moves in steps of 128 s. This value is a whole number of steps (13,281,250
// x 128), so storing it as a float loses nothing.
constexpr double kNow = 1'700'000'000.0;

class MenuPrices : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        // The save store is shared by the whole process, so it is emptied before and after each
        // test to keep coins and rentals from leaking into the next.
        SaveStore::resetInMemory();
        registerMainMenuScene();
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    // A fresh menu visit with `coins`, consent given.
    void load(int coins) {
        // The saves have to be in place before the scene loads: without the consent flag the menu
        // starts behind its privacy panel.
        SaveStore::setInt(keys::kAccept, 1);
        SaveStore::setInt(keys::kScore, coins);
        world.loadScene("MainMenu");
        frames(2);
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60);
    }
    // A click on a shown button; the wallet sees the panel it opens in the next frame.
    void click(const std::string& path) {
        // The lookup finds only objects that are shown, so a wrong order of clicks fails here. The
        // assertion leaves just this helper; the calling test goes on with its next line.
        engine::GameObject* o = world.find(path);
        ASSERT_NE(o, nullptr) << path << " is not shown";
        o->getComponent<engine::Button>()->press();
        frames();
    }

    engine::World world{engine::Services::forTests(kNow)};
    engine::LogCapture log;
};

struct Purchase {
    std::vector<std::string> path;  // clicks from the main panel, the last one buys
    int price;
    // For a pack the key holds an amount, for a rental a flag that becomes 1, so one comparison
    // serves both.
    std::string_view key;
    int gained;
};

TEST_F(MenuPrices, EveryPurchaseButtonChargesItsPriceAndGrantsItsPack) {
    const Purchase kPurchases[] = {
        {{"ShopPan", "GrenadePan", "GrenadePanel/DeductCoin5000"}, 5000, keys::kGrenade, 3},
        {{"ShopPan", "GrenadePan", "GrenadePanel/DeductCoin7000"}, 7000, keys::kGrenade, 7},
        {{"ShopPan", "GrenadePan", "GrenadePanel/DeductCoin10000"}, 10000, keys::kGrenade, 10},
        {{"ShopPan", "HealthPan", "HealthPanel/DeductCoin5000"}, 5000, keys::kGiveHealth, 3},
        {{"ShopPan", "HealthPan", "HealthPanel/DeductCoin7000"}, 7000, keys::kGiveHealth, 7},
        {{"ShopPan", "HealthPan", "HealthPanel/DeductCoin10000"}, 10000, keys::kGiveHealth, 10},
        {{"InventoryPan", "GunPanel/DeductCoin1000"}, 1000, "Pistol", 1},
        {{"InventoryPan", "GunPanel/DeductCoin2000"}, 2000, "M146", 1},
        {{"InventoryPan", "GunPanel/DeductCoin4000"}, 4000, "Mp5", 1},
        {{"InventoryPan", "GunPanel/DeductCoin6000"}, 6000, "Sniper", 1},
    };
    for (const Purchase& p : kPurchases) {
        SCOPED_TRACE(p.path.back());
        SaveStore::resetInMemory();
        // 10000 is exactly the price of the dearest pack, which also checks that a balance equal
        // to the price is enough and ends at 0.
        load(10000);
        for (const std::string& step : p.path) click(step);
        EXPECT_EQ(SaveStore::getInt(keys::kScore), 10000 - p.price);
        EXPECT_EQ(SaveStore::getInt(p.key), p.gained);
    }
}

// Once rented, each row offers another day for the same price, added to the running rental.
TEST_F(MenuPrices, EveryRenewButtonAddsADayForItsWeaponsPrice) {
    const std::tuple<const char*, const char*, const char*, int> kRows[] = {
        {"PistolBuybt", "Pistol", "PistolTime", 1000},
        {"M416Buybt", "M146", "M146Time", 2000},
        {"Mp5Buybt", "Mp5", "Mp5Time", 4000},
        {"SniperBuybt", "Sniper", "SniperTime", 6000},
    };
    // 3600 s is not a whole number of 128 s float steps, so the stored end is kNow + 3584. The
    // expectation starts from this rounded value, not from the exact hour.
    const float end = static_cast<float>(kNow + 3600);
    for (auto [button, flag, endTime, price] : kRows) {
        SCOPED_TRACE(button);
        // The reset has to come first, as it would wipe the rental written below; load then adds
        // consent and coins without touching it.
        SaveStore::resetInMemory();
        SaveStore::setInt(flag, 1);
        SaveStore::setFloat(endTime, end);
        load(10000);
        click("InventoryPan");
        click(button);
        EXPECT_EQ(SaveStore::getInt(keys::kScore), 10000 - price);
        // A day is 675 float steps of 128 s, so the sum is exact and plain equality holds.
        EXPECT_EQ(SaveStore::getFloat(endTime), end + 86400.0f);
    }
}

TEST_F(MenuPrices, EveryCoinPackButtonOrdersItsPack) {
    // Without this a proxy set in the environment could take the requests meant for the loopback
    // server.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    tls_test::Server server;
    // This is a reference to the settings of the whole process, so the changes reach the menu's
    // own requests and have to be undone at the end.
    auto& settings = engine::Settings::current();
    settings.server_base = server.base() + "/gameapi";
    settings.ca_file = server.caFile();
    DataUtils::sessionid() = "menu-session";
    server.respondWith(200, R"({"code":200,"msg":"order made","data":{"payLink":""}})");
    load(0);
    click("ShopPan");
    const int kPacks[] = {5000, 10000, 20000, 150000};
    for (int pack : kPacks) click("CoinPanel/RechargeForCoin" + std::to_string(pack));
    // Requests finish only while frames keep running, so the wait steps the world until none is in
    // flight.
    ASSERT_TRUE(tls_test::pumpUntil([&] {
        frames();
        return engine::HttpTransport::instance().inFlight() == 0;
    }));

    std::vector<std::string> ordered;
    for (const auto& request : server.seen())
        if (request.path == "/gameapi/createOrder")
            ordered.push_back(nlohmann::json::parse(request.body)["payId"]);
    // The four requests are out at once and may arrive in any order.
    std::sort(ordered.begin(), ordered.end());
    // The order is that of text, not of numbers: COIN_150000 sorts before COIN_20000. Comparing
    // the whole list also catches an order sent twice.
    EXPECT_EQ(ordered,
              (std::vector<std::string>{"COIN_10000", "COIN_150000", "COIN_20000", "COIN_5000"}));
    DataUtils::sessionid().clear();
    settings = engine::Settings{};
}

}  // namespace

namespace {

// Searches depth first, an entry before its children, and returns the first match or null. The
// pointer leads into the given list, so the layout must outlive it.
const engine::WidgetEntry* findEntry(const std::vector<engine::WidgetEntry>& entries,
                                     const std::string& name) {
    for (const engine::WidgetEntry& e : entries) {
        if (e.name == name) return &e;
        if (const engine::WidgetEntry* inner = findEntry(e.children, name)) return inner;
    }
    return nullptr;
}

// The shop's coin packs show their price the way the pay page shows the same order's.
TEST(ShopPrices, CoinPackButtonsShowThePayPagesPrice) {
    const auto layout = shippedLayout("MainMenu");
    for (int coin : {5000, 10000, 20000, 150000}) {
        SCOPED_TRACE(coin);
        const engine::WidgetEntry* button =
            findEntry(layout->roots(), "RechargeForCoin" + std::to_string(coin));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->label);
        const std::string price = gameserver::priceText(coin_orders::GetPrice(coin));
        EXPECT_NE(button->label->find(price), std::string::npos)
            << "\"" << *button->label << "\" lacks \"" << price << "\"";
    }
}

TEST(ShopPrices, ThePriceTextReadsTheAmountInCents) {
    // Digits are read as cents: "14999" splits into 149 and 99, "5" is padded to 0.05 and "0099"
    // loses its leading zeros. Text with a point or a sign is passed through unchanged, without a
    // currency.
    const std::pair<const char*, const char*> cases[] = {
        {"499", "4.99 USD"},  {"14999", "149.99 USD"},
        {"100", "1.00 USD"},  {"5", "0.05 USD"},
        {"0099", "0.99 USD"}, {"", ""},
        {"4.99", "4.99"},     {"-5", "-5"},
    };
    for (auto [amount, shown] : cases) EXPECT_EQ(gameserver::priceText(amount), shown) << amount;
}

}  // namespace
