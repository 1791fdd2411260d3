#pragma once
// The client under test talks to a real HTTPS server on 127.0.0.1, from a world whose settings
// point at it: the fixture's own, or the one a fixture built on this one brings. The tests of a
// process share one server, started once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/services/http_transport.h"
#include "platform/services/settings.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "tls_test_server.h"

// What one callback saw.
struct Outcome {
    int calls = 0;
    bool hadReply = false;
    bool ok = false;
    std::int64_t status = -1;
    std::string text;
    std::string error;

    ReplyCallback callback() {
        return [this](const ServerReply* reply, bool success) {
            ++calls;
            hadReply = reply != nullptr;
            ok = success;
            if (reply) {
                status = reply->responseCode();
                text = reply->text();
                error = reply->error();
            }
        };
    }
};

class ClientTest : public ::testing::Test {
  protected:
    static tls_test::Server& shared() {
        static tls_test::Server server;
        return server;
    }

    void SetUp() override {
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        engine::Log::setEcho(false);
        engine::Log::setEnabled(true);
        shared().reset();
        if (!engine::World::exists()) world_.emplace(engine::Services::forTests());
        engine::Settings& s = settings();
        s.server_base = shared().base() + "/gameapi";
        s.ca_file = shared().caFile();
        s.http_timeout = 10;
        DataUtils::sessionid().clear();
    }

    // The settings of the world the client runs in.
    static engine::Settings& settings() { return engine::Settings::current(); }

    void TearDown() override {
        EXPECT_TRUE(
            tls_test::pumpUntil([] { return engine::HttpTransport::instance().inFlight() == 0; }));
    }

    // Runs the pump until `outcome` has its callback, then a little more so that a second
    // callback for the same exchange would show.
    static void finish(const Outcome& outcome) {
        ASSERT_TRUE(tls_test::pumpUntil([&] { return outcome.calls > 0; }));
        ASSERT_TRUE(
            tls_test::pumpUntil([] { return engine::HttpTransport::instance().inFlight() == 0; }));
        engine::NetworkPump::run();
        EXPECT_EQ(outcome.calls, 1);
    }

    static std::string url(const std::string& path) { return shared().base() + path; }

    engine::LogCapture log;

  private:
    std::optional<engine::World> world_;
};
