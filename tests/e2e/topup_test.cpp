// A coin top-up from order to credit: the game's wallet against a real reference server on
// loopback, paid through the server's own payment page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "backend/database.h"
#include "backend/game_server.h"
#include "core/save_store.h"
#include "economy/deduction_money.h"
#include "platform/services/http_transport.h"
#include "platform/services/settings.h"
#include "platform/world_fixture.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "server/reply_fields.h"

namespace {

std::filesystem::path freshFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs frames until `done` holds; false after about 10 seconds of real time.
bool playUntil(HeadlessWorld& h, const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
        h.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

TEST(TopUp, OrderPayOnThePageAndTheNextPollCreditsItOnce) {
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    gameserver::ServerOptions options;
    options.port = 0;
    options.data_dir = freshFolder("topup-server");
    options.config.argon2_opslimit = 1;
    options.config.argon2_memlimit = 8 * 1024;
    options.config.access_log = (options.data_dir / "access.log").string();
    gameserver::GameServer server(options);
    server.start();

    HeadlessWorld h;
    auto& settings = engine::Settings::current();
    settings.server_base = server.apiBase();
    settings.ca_file = server.certificatePath().string();
    settings.paid_status = 1;
    auto saveDir = freshFolder("topup-game");
    ASSERT_TRUE(SaveStore::openFolder(saveDir));

    h.world.createObject("wallet").addComponent<DeductionMoney>();

    // Sign in the way the login screen does.
    bool answered = false;
    HttpClient::Ins().RegisterAccount("buyer", "pw-123456", [&](const ServerReply*, bool) {
        HttpClient::Ins().Login("buyer", "pw-123456", [&](const ServerReply* r, bool ok) {
            answered = true;
            ASSERT_TRUE(ok && r);
            DataUtils::sessionid() = ReplyFields::parse(r->text()).object("data").text("sessionId");
        });
    });
    ASSERT_TRUE(playUntil(h, [&] { return answered; }));
    ASSERT_FALSE(DataUtils::sessionid().empty());

    DeductionMoney::instance->RechargeForCoin(5000);
    auto& browser = static_cast<engine::RecordingBrowser&>(*h.world.services().browser);
    ASSERT_TRUE(playUntil(h, [&] { return !browser.opened.empty(); }));
    const std::string link = browser.opened[0];

    // Unpaid: polls for 12 seconds of frame time credit nothing.
    h.frames(60 * 12);
    ASSERT_TRUE(playUntil(h, [] { return engine::HttpTransport::instance().inFlight() == 0; }));
    EXPECT_EQ(SaveStore::getInt("score"), 0);

    // Pay on the server's page, as the player's browser would.
    std::string path = link.substr(server.publicBase().size());
    httplib::SSLClient payer("127.0.0.1", server.port());
    payer.set_ca_cert_path(server.certificatePath().string().c_str());
    auto paid = payer.Post(path.c_str(), "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);

    ASSERT_TRUE(playUntil(h, [] { return SaveStore::getInt("score") == 5000; }));
    h.frames(60 * 11);
    ASSERT_TRUE(playUntil(h, [] { return engine::HttpTransport::instance().inFlight() == 0; }));
    EXPECT_EQ(SaveStore::getInt("score"), 5000);

    // Orders sold elsewhere and listed by the server: an unknown pack and a null pack are marked
    // and credit nothing; an order number that is one of the game's own keys is refused.
    auto account = server.database().findAccount("buyer");
    ASSERT_TRUE(account);
    auto addPaid = [&](const std::string& no, std::optional<std::string> pack) {
        gameserver::NewOrder o;
        o.order.order_no = no;
        o.order.pay_id = std::move(pack);
        o.order.item_name = "elsewhere";
        o.order.amount = "1";
        o.order.pay_channel = "store";
        o.order.created_ms = 1;
        o.account_id = account->id;
        o.pay_token_digest = "digest-" + no;
        ASSERT_TRUE(server.database().addOrder(o));
        ASSERT_TRUE(server.database().markPaid(*o.pay_token_digest, 2));
    };
    addPaid("X-7000", "COIN_7000");
    addPaid("X-null", std::nullopt);
    addPaid("level12", "COIN_5000");
    ASSERT_TRUE(playUntil(h, [] { return SaveStore::getInt("X-null") == 1; }));
    EXPECT_EQ(SaveStore::getInt("X-7000"), 1);
    EXPECT_EQ(SaveStore::getInt("level12"), 0);
    EXPECT_TRUE(h.log.containsError("\"level12\" not credited"));
    EXPECT_EQ(SaveStore::getInt("score"), 5000);

    // A restart of the game reads the credit and its mark back; more polls add nothing.
    SaveStore::close();
    ASSERT_TRUE(SaveStore::openFolder(saveDir));
    EXPECT_EQ(SaveStore::getInt("score"), 5000);
    h.frames(60 * 11);
    ASSERT_TRUE(playUntil(h, [] { return engine::HttpTransport::instance().inFlight() == 0; }));
    EXPECT_EQ(SaveStore::getInt("score"), 5000);

    DataUtils::sessionid().clear();
    SaveStore::close();
    server.stop();
}
