// Behind a proxy the client address comes from its X-Forwarded-For, from that proxy alone; any
// other peer's header is ignored, so no client picks its own place in the throttles.
#include "backend/client_address.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "backend/server_fixture.h"
#include "support/case_name.h"

namespace backend_test {
namespace {

using gameserver::ClientAddresses;
using gameserver::ServerConfig;
using gameserver::TrustedProxies;
using nlohmann::json;
using test_support::PrintTo;

// One row of the table: `peer` and `header` go into `resolve`, and `client` and `malformed` are
// what must come out.
struct ForwardCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    const char* peer;
    // `nullopt` means no header was sent, which differs from an empty one: from a trusted peer
    // both yield the peer's address, but only the empty header counts as malformed.
    std::optional<std::string> header;
    const char* client;
    bool malformed;
};

class Forwarded : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(Forwarded, NamesTheClient) {
    const ForwardCase& c = GetParam();
    // The list mixes a single address, an IPv4 range and an IPv6 range, so the rows can place both
    // peers and hops inside or outside each kind.
    const ClientAddresses clients(TrustedProxies({"127.0.0.1", "10.0.0.0/8", "fd00::/8"}));
    ClientAddresses::Client got = clients.resolve(c.peer, c.header);
    EXPECT_EQ(got.address, c.client);
    EXPECT_EQ(got.malformed, c.malformed);
}

INSTANTIATE_TEST_SUITE_P(
    ClientAddresses, Forwarded,
    ::testing::Values(
        ForwardCase{"trusted_peer", "127.0.0.1", "198.51.100.7", "198.51.100.7", false},
        ForwardCase{"untrusted_peer_forges", "203.0.113.5", "198.51.100.7", "203.0.113.5", false},
        ForwardCase{"untrusted_peer_garbage", "203.0.113.5", "garbage", "203.0.113.5", false},
        ForwardCase{"trusted_peer_no_header", "127.0.0.1", std::nullopt, "127.0.0.1", false},
        ForwardCase{"chain_skips_trusted_hops", "127.0.0.1", "198.51.100.7, 10.1.2.3",
                    "198.51.100.7", false},
        ForwardCase{"client_claims_left_ignored", "127.0.0.1", "6.6.6.6, 10.9.9.9, 198.51.100.7",
                    "198.51.100.7", false},
        ForwardCase{"garbage_left_of_client_unread", "127.0.0.1", "not an address, 198.51.100.7",
                    "198.51.100.7", false},
        ForwardCase{"client_claims_to_be_proxy", "127.0.0.1", "127.0.0.1, 198.51.100.7",
                    "198.51.100.7", false},
        ForwardCase{"every_hop_trusted_leftmost", "127.0.0.1", "10.0.0.9,10.1.1.1", "10.0.0.9",
                    false},
        ForwardCase{"blanks_and_empty_elements", "127.0.0.1", "\t198.51.100.7 ,, ", "198.51.100.7",
                    false},
        ForwardCase{"malformed_word", "127.0.0.1", "unknown", "127.0.0.1", true},
        ForwardCase{"malformed_port", "127.0.0.1", "198.51.100.7:4711", "127.0.0.1", true},
        ForwardCase{"malformed_rightmost", "127.0.0.1", "198.51.100.7, garbage", "127.0.0.1", true},
        ForwardCase{"malformed_empty", "127.0.0.1", "", "127.0.0.1", true},
        ForwardCase{"malformed_only_commas", "127.0.0.1", " , ,", "127.0.0.1", true},
        ForwardCase{"malformed_octal_looking", "127.0.0.1", "198.051.100.7", "127.0.0.1", true},
        ForwardCase{"malformed_zone_id", "127.0.0.1", "fe80::1%eth0", "127.0.0.1", true},
        ForwardCase{"ipv6_client_canonical", "127.0.0.1", "2001:DB8:0::1", "2001:db8::1", false},
        ForwardCase{"ipv6_bracketed", "127.0.0.1", "[2001:db8::1]", "2001:db8::1", false},
        ForwardCase{"ipv4_mapped_client", "127.0.0.1", "::ffff:198.51.100.7", "198.51.100.7",
                    false},
        ForwardCase{"ipv4_mapped_peer_trusted", "::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7",
                    false},
        ForwardCase{"ipv6_peer_in_range", "fd00::5", "2001:db8::1, fd12::1", "2001:db8::1", false},
        ForwardCase{"ipv6_peer_out_of_range", "fe00::5", "2001:db8::1", "fe00::5", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first 64 bits of an IPv6 address count, since one host can usually change the rest at
// will. An IPv4-mapped address counts as its plain IPv4 form, and text that is no address passes
// through unchanged.
TEST(ClientAddresses, TheThrottlesCountAnIpv6NetworkAsOneClient) {
    const struct {
        const char* address;
        const char* counted_as;
    } cases[] = {
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"198.51.100.7", "198.51.100.7"},
        {"::ffff:198.51.100.7", "198.51.100.7"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(gameserver::throttledAs(c.address), c.counted_as);
}

TEST(ClientAddresses, AMalformedHeaderIsReportedOnce) {
    std::vector<std::string> lines;
    ClientAddresses clients(TrustedProxies({"127.0.0.1"}),
                            [&](const std::string& line) { lines.push_back(line); });
    // Both this header and the empty one after it are malformed, yet together they may add only
    // one line.
    EXPECT_EQ(clients.of("127.0.0.1", std::string("garbage")), "127.0.0.1");
    EXPECT_EQ(clients.of("127.0.0.1", std::string("")), "127.0.0.1");
    EXPECT_EQ(clients.of("127.0.0.1", std::string("198.51.100.7")), "198.51.100.7");
    // An assertion that ends the test, because `lines[0]` is read next and must exist.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
    // The header is the client's text: it never reaches the log.
    EXPECT_EQ(lines[0].find("garbage"), std::string::npos) << lines[0];
    // A forged header from an untrusted peer is no fault of a proxy's.
    ClientAddresses none(TrustedProxies{}, [&](const std::string& line) { lines.push_back(line); });
    // `none` reports into the same `lines`, so a count still at 1 means that it added nothing.
    EXPECT_EQ(none.of("203.0.113.5", std::string("garbage")), "203.0.113.5");
    EXPECT_EQ(lines.size(), 1u);
}

TEST(ClientAddresses, SettingsTakeAddressesAndRangesOnly) {
    ServerConfig c = ServerConfig::fromJson(
        {{"trusted_proxies", {"127.0.0.1", "10.0.0.0/8", "::1", "fd00::/8", "0.0.0.0/0"}}});
    EXPECT_TRUE(c.trusted_proxies.trusts("10.200.3.4"));
    EXPECT_TRUE(c.trusted_proxies.trusts("203.0.113.5"));  // the /0 range
    EXPECT_TRUE(c.trusted_proxies.trusts("fdff::1"));
    EXPECT_FALSE(c.trusted_proxies.trusts("fe00::1"));
    EXPECT_TRUE(ServerConfig::fromJson(json::object()).trusted_proxies.empty());

    const json bad[] = {"localhost", "10.0.0.0/33", "10.0.0.1/8", "10.0.0.0/",
                        "::/129",    "10.0.0.0/8x", "",           "10.0.0.0/-1",
                        17,          "127.0.0.1:80"};
    for (const json& entry : bad) {
        // Caught by hand because the message must name the setting. An exception of another type,
        // such as a JSON type error for 17, would escape and fail the test.
        try {
            ServerConfig::fromJson({{"trusted_proxies", {entry}}});
            ADD_FAILURE() << entry.dump() << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("trusted_proxies"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ServerConfig::fromJson({{"trusted_proxies", "127.0.0.1"}}), std::invalid_argument);
}

// The server on 127.0.0.1, with or without 127.0.0.1 as its trusted proxy.
class ProxiedServerTest : public ServerTest {
  protected:
    // Left empty so that each test starts the server with its own settings; no request can be made
    // before `startWith` or `start`.
    void SetUp() override {}

    void startWith(const std::vector<std::string>& proxies) {
        ServerConfig config = cheapConfig();
        // Matches the three wrong guesses the tests make: the fourth attempt is the first to be
        // refused.
        config.throttle_account_failures = 3;
        config.trusted_proxies = TrustedProxies(proxies);
        start(config);
        registerAccount("ann", "secret1");
    }

    // Returns the code inside the JSON body, not the HTTP status, as a throttled login is answered
    // with HTTP 200 and code 429. A body without a code gives 0.
    int loginFrom(const std::string& forwarded, const std::string& password) {
        return postRaw("/login",
                       json{{"gameType", "QX"}, {"userName", "ann"}, {"password", password}}.dump(),
                       {{"X-Forwarded-For", forwarded}})
            .body.value("code", 0);
    }

    // Stops the server, so it must come after a test's last request.
    std::string accessLog() {
        stop();  // the log is written out by then
        std::ifstream in(dir_.path() / "access.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ProxiedServerTest, AProxysClientsAreThrottledEachOnItsOwn) {
    startWith({"127.0.0.1"});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginFrom("198.51.100.7", "wrong!"), 401);
    // The password is right this time, so 429 can only come from the failures counted before.
    EXPECT_EQ(loginFrom("198.51.100.7", "secret1"), 429);
    // Another player behind the same proxy is not locked out by the guesser.
    EXPECT_EQ(loginFrom("198.51.100.8", "secret1"), 200);
    EXPECT_EQ(loginFrom("2001:db8::8", "secret1"), 200);
    const std::string log = accessLog();
    EXPECT_NE(log.find(R"("remote":"198.51.100.7")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("remote":"2001:db8::8")"), std::string::npos) << log;
}

TEST_F(ProxiedServerTest, OneIpv6NetworkIsThrottledAsOneClient) {
    startWith({"127.0.0.1"});
    // The guesses come from ::1, ::2 and ::3 of one network, one failure each; counted by full
    // address, none would reach the limit of three.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loginFrom("2001:db8:1:2::" + std::to_string(i + 1), "wrong!"), 401);
    // A fresh host part in the same /64 is the same guesser; the next network is someone else.
    EXPECT_EQ(loginFrom("2001:db8:1:2:abcd::9", "secret1"), 429);
    EXPECT_EQ(loginFrom("2001:db8:1:3::1", "secret1"), 200);
    // The access log still names each address whole (the refused one is only counted).
    EXPECT_NE(accessLog().find(R"("remote":"2001:db8:1:2::3")"), std::string::npos);
}

// A flood of refusals is counted, a line a second per reason, never a line each.
TEST_F(ProxiedServerTest, RefusalsAreSummarisedNotLoggedOneByOne) {
    // With no trusted proxy the header is ignored, and all these logins count against 127.0.0.1.
    startWith({});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginFrom("", "wrong!"), 401);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(loginFrom("", "secret1"), 429);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(postRaw("/nothing", "{}").status, 404);
    std::istringstream log(accessLog());
    std::map<std::string, int64_t> refused;
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        json entry = json::parse(line);
        // Summed, because refusals that spread over several seconds give several summary lines for
        // one reason.
        if (entry["event"] == "refused") refused[entry["reason"]] += entry["count"].get<int64_t>();
    }
    // A reason missing from the log reads as 0 here and fails the comparison.
    EXPECT_EQ(refused["200 code 429 /gameapi/login"], 40);
    EXPECT_EQ(refused["404 other path"], 10);
    // Fewer than 16 lines, where the 50 refusals logged singly would already exceed that.
    EXPECT_LT(lines, 3 + 3 + 2 * 5);  // the register, the failures, the summaries of some seconds
}

TEST_F(ProxiedServerTest, AnUntrustedPeerCannotPickItsAddress) {
    startWith({"10.0.0.0/8"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loginFrom("198.51.100." + std::to_string(i), "wrong!"), 401);
    EXPECT_EQ(loginFrom("198.51.100.99", "secret1"), 429);
    const std::string log = accessLog();
    // Searching for the shared prefix covers each forged address, from .0 to .99.
    EXPECT_EQ(log.find("198.51.100."), std::string::npos) << log;
    EXPECT_NE(log.find(R"("remote":"127.0.0.1")"), std::string::npos) << log;
}

TEST_F(ProxiedServerTest, AProxyIsNotHeldToTheConnectionsOfOneAddress) {
    ServerConfig config = cheapConfig();
    config.connections_per_address = 2;
    config.trusted_proxies = TrustedProxies({"127.0.0.1"});
    start(config);
    // Holds the clients until the end: one destroyed in the loop would give up its connection, and
    // the limit of two would not be put to the test.
    std::vector<std::unique_ptr<httplib::SSLClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(newClient());
        // The empty session id earns the 401, which shows that the request was served; a
        // connection turned away for the limit would not give this code.
        EXPECT_EQ(
            postOn(*clients.back(), "/orderList", R"({"sessionId":""})").body.value("code", 0), 401)
            << "connection " << i;
    }
}

}  // namespace
}  // namespace backend_test
