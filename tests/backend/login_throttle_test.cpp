// Password guessing is throttled per account name and per client address, known names and
// unknown ones alike, and the allowance comes back when its window ends.
#include <gtest/gtest.h>

#include <thread>

#include "backend/server_fixture.h"

namespace backend_test {
namespace {

using nlohmann::json;

class LoginThrottleTest : public ServerTest {
  protected:
    void SetUp() override {
        gameserver::ServerConfig config = cheapConfig();
        config.throttle_window_seconds = 1;
        config.throttle_account_failures = 3;
        config.throttle_address_failures = 5;
        start(config);
        registerAccount("ann", "secret1");
        registerAccount("bob", "secret2");
    }

    int loginCode(const std::string& name, const std::string& password) {
        return post("/login", {{"gameType", "QX"}, {"userName", name}, {"password", password}})
            .body["code"];
    }
};

TEST_F(LoginThrottleTest, AccountIsHeldAfterItsFailuresUntilTheWindowEnds) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("ann", "guess" + std::to_string(i)), 401);
    Reply held = post("/login", {{"gameType", "QX"}, {"userName", "ANN"}, {"password", "secret1"}});
    EXPECT_EQ(held.body["code"], 429);
    EXPECT_FALSE(held.body.value("msg", std::string()).empty());
    EXPECT_EQ(loginCode("bob", "secret2"), 200);  // the address still has allowance

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(loginCode("ann", "secret1"), 200);
}

TEST_F(LoginThrottleTest, UnknownNamesAreHeldLikeKnownOnes) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginCode("ghost", "guess"), 401);
    EXPECT_EQ(loginCode("ghost", "guess"), 429);
}

TEST_F(LoginThrottleTest, AddressIsHeldAfterFailuresAcrossNames) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loginCode("name" + std::to_string(i), "guess"), 401);
    EXPECT_EQ(loginCode("fresh-name", "guess"), 429);
    EXPECT_EQ(loginCode("ann", "secret1"), 429);
}

TEST_F(LoginThrottleTest, GoodLoginsDoNotUseUpTheAddress) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(loginCode("ann", "secret1"), 200);
    EXPECT_EQ(loginCode("bob", "secret2"), 200);
}

TEST_F(LoginThrottleTest, WrongOldPasswordsCountAsFailures) {
    json change = {{"gameType", "QX"},
                   {"userName", "ann"},
                   {"oldPassword", "guess"},
                   {"newPassword", "newpass1"}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/changePassword", change).body["code"], 401);
    change["oldPassword"] = "secret1";
    EXPECT_EQ(post("/changePassword", change).body["code"], 429);
    EXPECT_EQ(loginCode("ann", "secret1"), 429);
}

}  // namespace
}  // namespace backend_test
