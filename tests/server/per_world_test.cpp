// The client in a process with more than one world: each world reaches its own game server, its
// own account and its own exchanges, and a world built after another inherits none of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/http_transport.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "tls_test_server.h"

namespace {

// Each call makes a new in-memory vault, so worlds built from two calls share no stored
// credentials.
engine::Services servicesFor(const std::string& base, const std::string& caFile = "") {
    engine::Services s = engine::Services::forTests();
    s.settings.server_base = base;
    s.settings.ca_file = caFile;
    s.settings.http_timeout = 10;
    s.credentials = std::make_unique<engine::MemoryCredentialVault>();
    return s;
}

// What the client's entry points gave inside its world's frame.
struct Look : engine::Component {
    // Filled during update, so they stay empty until the world has run a frame.
    std::string head, account, password;
    void update() override {
        head = HttpClient::URLHead();
        account = DataUtils::GetAccount();
        password = DataUtils::GetPassword();
    }
};

// Frames of `world` until `done` holds or ten seconds have passed; true when done.
bool runUntil(engine::World& world, const std::function<bool()>& done) {
    // The frame runs inside the condition, so every round of pumping advances the world once
    // before done is asked.
    return tls_test::pumpUntil([&] {
        world.frame(1.0f / 60);
        return done();
    });
}

}  // namespace

TEST(ClientPerWorld, EachWorldReachesItsOwnServerBaseAccountAndPassword) {
    engine::Log::setEcho(false);
    engine::World a(servicesFor("https://127.0.0.1:1/gameapi"));
    // The static calls take no world; they act on the current one, which is the world built last.
    // Each save must therefore come before the next world is built, or ann's data would land in b.
    DataUtils::SaveAccount("ann");
    DataUtils::SavePassword("pw-a");
    engine::World b(servicesFor("https://127.0.0.1:2/gameapi"));
    DataUtils::SaveAccount("bob");
    DataUtils::SavePassword("pw-b");
    Look& lookA = a.createObject("look").addComponent<Look>();
    Look& lookB = b.createObject("look").addComponent<Look>();
    // Alternating the frames makes each world run after the other, and the second round has a read
    // its values again after b has run. State left over from the other world would show up in the
    // results.
    for (int i = 0; i < 2; ++i) {
        a.frame(1.0f / 60);
        b.frame(1.0f / 60);
    }
    EXPECT_EQ(lookA.head, "https://127.0.0.1:1/gameapi");
    EXPECT_EQ(lookA.account, "ann");
    EXPECT_EQ(lookA.password, "pw-a");
    EXPECT_EQ(lookB.head, "https://127.0.0.1:2/gameapi");
    EXPECT_EQ(lookB.account, "bob");
    EXPECT_EQ(lookB.password, "pw-b");
}

TEST(ClientPerWorld, AWorldBuiltAfterAnotherHasItsOwnServerBaseAndNoAccount) {
    engine::Log::setEcho(false);
    {
        engine::World first(servicesFor("https://127.0.0.1:1/gameapi"));
        EXPECT_EQ(HttpClient::URLHead(), "https://127.0.0.1:1/gameapi");
        DataUtils::SaveAccount("ann");
        DataUtils::SavePassword("pw-a");
    }
    // Built only after the first world has ended, so whatever it finds here would have outlived
    // that world.
    engine::World second(servicesFor("https://127.0.0.1:2/gameapi"));
    EXPECT_EQ(HttpClient::URLHead(), "https://127.0.0.1:2/gameapi");
    EXPECT_EQ(DataUtils::GetAccount(), "");
    EXPECT_EQ(DataUtils::GetPassword(), "");
    EXPECT_TRUE(SaveStore::entries().empty());
}

TEST(ClientPerWorld, ASessionBelongsToTheWorldThatSignedIn) {
    engine::World a(servicesFor("https://127.0.0.1:1/gameapi"));
    DataUtils::sessionid() = "session-of-a";
    {
        engine::World b(servicesFor("https://127.0.0.1:2/gameapi"));
        EXPECT_EQ(DataUtils::sessionid(), "");
        DataUtils::sessionid() = "session-of-b";
    }
    // The end of b makes a current again, with its session untouched by what was written while b
    // was current.
    EXPECT_EQ(DataUtils::sessionid(), "session-of-a");
    // Built while a is alive and signed in, yet starts without a session.
    engine::World c(servicesFor("https://127.0.0.1:3/gameapi"));
    EXPECT_EQ(DataUtils::sessionid(), "");
}

TEST(ClientPerWorld, AnExchangeLeftRunningByAWorldThatEndedIsNeverDeliveredToTheNext) {
    // Keeps a proxy set in the environment from taking the loopback requests; the last argument
    // overwrites an existing value.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    engine::Log::setEcho(false);
    tls_test::Server server;
    server.respond([&](const httplib::Request&, httplib::Response& r) {
        // Both /held and /next wait here. As /next is posted after the release, the test relies on
        // one release() also letting later requests through.
        server.waitForRelease();
        r.set_content(R"({"code":200,"msg":"ok"})", "application/json");
    });
    // Declared outside the block because the callback refers to it and could, if wrongly
    // delivered, run after the first world is gone.
    int firstCalls = 0;
    {
        engine::World first(servicesFor(server.base(), server.caFile()));
        HttpClient::Ins().Post(server.base() + "/held", nullptr,
                               [&](const ServerReply*, bool) { ++firstCalls; });
        // Waits until the request has reached the server, so the world ends with an exchange truly
        // under way and not one still waiting to start.
        ASSERT_TRUE(runUntil(first, [&] { return server.requestCount() == 1; }));
        EXPECT_EQ(engine::HttpTransport::instance().inFlight(), 1u);
    }
    engine::World second(servicesFor(server.base(), server.caFile()));
    server.release();
    // The abandoned exchange must not count as one of the new world's, even though its answer has
    // just been released.
    EXPECT_EQ(engine::Services::current().exchangesInFlight(), 0u);
    bool secondOk = false;
    int secondCalls = 0;
    HttpClient::Ins().Post(server.base() + "/next", nullptr, [&](const ServerReply*, bool ok) {
        ++secondCalls;
        secondOk = ok;
    });
    ASSERT_TRUE(runUntil(second, [&] { return secondCalls > 0; }));
    // Thirty more frames give a stray answer to /held, or a second delivery of /next, the chance
    // to arrive before the counts are compared.
    for (int i = 0; i < 30; ++i) second.frame(1.0f / 60);
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(firstCalls, 0);
    // One for /held and one for /next: the abandoned request was not sent again.
    EXPECT_EQ(server.requestCount(), 2u);
}
