// The login screen against a real HTTPS server: first start, automatic login, registration,
// refusals and unreadable replies.
#include "scenes/login_scene.h"

#include <nlohmann/json.hpp>

#include "account/server_feedback.h"
#include "login_fixture.h"
#include "platform/services/settings.h"
#include "server/data_utils.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

// The accepted login reply the tests share. HTTP status and "code" are both 200, "msg" is the text
// expected as a banner, and the nested session id is what DataUtils::sessionid() must return
// afterwards.
const Answer kWelcome{200, R"({"code":200,"msg":"welcome","data":{"sessionId":"s-42"}})"};

// Tests set up stored data and server replies first and then call load("Login"), because a stored
// account with a password sends its login during the load. After that they press buttons and
// compare three things: what the server saw, what DataUtils kept and which banners appeared.
class LoginScreen : public AccountScreenTest {
  protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        registerLoginScene();
    }
    // Puts an account on the device as an earlier login would have left it. An empty password is
    // not saved at all, so bind("ann", "") gives the state of a known account with no stored
    // password. Call it before load("Login").
    void bind(const std::string& account, const std::string& password) {
        DataUtils::SaveAccount(account);
        if (!password.empty()) DataUtils::SavePassword(password);
    }
    // Counts requests from zero over the whole test, so a login that follows an automatic one is
    // body(1). A missing request or a body that is not JSON throws, which fails the test instead
    // of comparing against nothing.
    nlohmann::json body(std::size_t i) const {
        return nlohmann::json::parse(shared().seen().at(i).body);
    }
    // Takes the change to the main menu as the sign of a successful login and returns false if it
    // does not come. Tests assert it, since the checks after it read requests and stored data that
    // exist only once the login went through.
    bool signedIn() {
        return runUntil([this] { return world.sceneName() == "MainMenu"; });
    }
    void expectNothingStored() {
        EXPECT_EQ(DataUtils::GetAccount(), "");
        EXPECT_EQ(DataUtils::GetPassword(), "");
        EXPECT_EQ(DataUtils::sessionid(), "");
    }
};

TEST_F(LoginScreen, FirstStartOffersRegistrationAndSendsNothing) {
    load("Login");
    // Gives an unwanted automatic login 30 frames to show itself; a request count of zero taken
    // right after the load would prove little.
    frames(30);
    EXPECT_TRUE(shown("loginPanel"));
    EXPECT_TRUE(shown("showRegisterBtn"));
    EXPECT_FALSE(shown("registerPanel"));
    EXPECT_FALSE(field("accountInput").readOnly);
    EXPECT_EQ(field("accountInput").text, "");
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(shared().requestCount(), 0u);
    EXPECT_TRUE(banners.empty());
}

TEST_F(LoginScreen, StoredAccountLogsInByItselfAndOpensTheMainMenu) {
    bind("ann", "pa55");
    // The reply has to be in place before load(), because the login goes out without any press.
    answer({{"/gameapi/login", kWelcome}});
    load("Login");
    EXPECT_FALSE(inputOn()) << "input stays off while the login is out";
    EXPECT_FALSE(shown("showRegisterBtn"));
    EXPECT_TRUE(field("accountInput").readOnly);
    EXPECT_EQ(field("passwordInput").text, "pa55");

    ASSERT_TRUE(signedIn());
    ASSERT_EQ(paths(), std::vector<std::string>{"/gameapi/login"});
    // Compares the raw text, so the order of the members is fixed here as well as their values.
    EXPECT_EQ(shared().seen()[0].body, R"({"gameType":"QX","userName":"ann","password":"pa55"})");
    EXPECT_EQ(DataUtils::sessionid(), "s-42");
    // Reads the saved key directly. GetAccount() would still agree with SaveAccount() if both
    // moved to a different key, but accounts already on devices would be lost.
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "ann");
    EXPECT_TRUE(world.platform().activityRunning);
    EXPECT_EQ(world.platform().activityStyle, engine::ActivityIndicatorStyle::Large);
    // The banner came with the login scene and is still on screen in the main menu.
    EXPECT_EQ(banners, std::vector<std::string>{"welcome"});
    EXPECT_TRUE(Tips::Ins->bg->gameObject().activeInHierarchy());
    EXPECT_TRUE(shown("menu"));
}

// No server to reach (the port is closed): the automatic login opens the main menu to play
// offline and says so; a login the player types stays on the screen and says why.
TEST_F(LoginScreen, WithoutAConnectionATypedLoginSaysSoAndTheStoredAccountPlaysOffline) {
    engine::Settings::current().server_base = "https://127.0.0.1:1/gameapi";
    load("Login");
    type("accountInput", "ann");
    type("passwordInput", "pa55");
    click("loginBtn");
    settle();
    frames(5);
    EXPECT_EQ(banners, std::vector<std::string>{server_feedback::kNoConnection});
    EXPECT_EQ(world.sceneName(), "Login");
    EXPECT_EQ(world.pendingScene(), "");
    EXPECT_TRUE(inputOn());

    bind("ann", "pa55");
    load("Login");
    ASSERT_TRUE(runUntil([&] { return shown("menu"); }));
    // After the first banner's time on screen.
    EXPECT_TRUE(runUntil([&] { return banners.back() == server_feedback::kPlayingOffline; }));
    EXPECT_EQ(DataUtils::sessionid(), "");
}

TEST_F(LoginScreen, StoredAccountWithoutPasswordWaitsForThePlayer) {
    // With no password stored there is nothing to log in with, so the scene fills in the account,
    // keeps it fixed and leaves input on for the player to type the password.
    bind("ann", "");
    load("Login");
    frames(30);
    EXPECT_EQ(shared().requestCount(), 0u);
    EXPECT_EQ(field("accountInput").text, "ann");
    EXPECT_TRUE(field("accountInput").readOnly);
    EXPECT_FALSE(shown("showRegisterBtn"));
    EXPECT_TRUE(inputOn());
}

TEST_F(LoginScreen, TypedLoginStoresTheAccountAndPassword) {
    answer({{"/gameapi/login", kWelcome}});
    load("Login");
    // The letter outside ASCII and the double quote in the password below must survive the trip
    // through JSON. An unescaped quote would end the string after s3cr, and parsing the body would
    // throw.
    type("accountInput", "Zoë");
    type("passwordInput", "s3cr\"et");
    click("loginBtn");
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(body(0)["userName"], "Zoë");
    EXPECT_EQ(body(0)["password"], "s3cr\"et");
    EXPECT_EQ(DataUtils::GetAccount(), "Zoë");
    EXPECT_EQ(DataUtils::GetPassword(), "s3cr\"et");
    EXPECT_FALSE(shown("loginPanel"));
}

// One press of registerBtn leads to two requests, the registration and then a login with the same
// name and password. Both replies are therefore set before the press.
TEST_F(LoginScreen, RegistrationThenItsLoginShowBothBannersAcrossTheSceneChange) {
    answer({{"/gameapi/register", {200, R"({"code":200,"msg":"registered"})"}},
            {"/gameapi/login", kWelcome}});
    load("Login");
    click("showRegisterBtn");
    EXPECT_TRUE(shown("registerPanel"));
    EXPECT_FALSE(shown("loginPanel"));
    type("registerAccountInput", "bob");
    type("registerPassword1", "Hunter2");
    type("registerPassword2", "Hunter2");
    click("registerBtn");

    ASSERT_TRUE(signedIn());
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    ASSERT_EQ(paths(), (std::vector<std::string>{"/gameapi/register", "/gameapi/login"}));
    EXPECT_EQ(shared().seen()[0].body,
              R"({"gameType":"QX","userName":"bob","password":"Hunter2"})");
    // The login reuses the registered name and password in the same member order, so the two
    // bodies are equal byte for byte.
    EXPECT_EQ(shared().seen()[1].body, shared().seen()[0].body);
    EXPECT_EQ(DataUtils::GetAccount(), "bob");
    EXPECT_EQ(DataUtils::GetPassword(), "Hunter2");
    EXPECT_EQ(DataUtils::sessionid(), "s-42");
    // The second banner may appear later than the scene change, so the test waits for it before
    // comparing the whole list.
    ASSERT_TRUE(runUntil([this] { return banners.size() == 2; }));
    EXPECT_EQ(banners, (std::vector<std::string>{"registered", "welcome"}));
    EXPECT_EQ(world.sceneName(), "MainMenu");
}

// An accepted registration stores the account before the outcome of the login is known. A failing
// login must not undo that, or the player would be offered registration again for a name that is
// now taken.
TEST_F(LoginScreen, RegistrationBindsTheDeviceEvenWhenItsLoginFails) {
    answer({{"/gameapi/register", {200, R"({"code":200,"msg":"registered"})"}},
            {"/gameapi/login", {500, R"({"code":500,"msg":"down"})"}}});
    load("Login");
    click("showRegisterBtn");
    type("registerAccountInput", "bob");
    type("registerPassword1", "pw");
    type("registerPassword2", "pw");
    click("registerBtn");
    // Waiting for the second request first proves that the login went out, so settle() does not
    // merely cover the registration.
    ASSERT_TRUE(runUntil([] { return shared().requestCount() == 2; }));
    settle();
    ASSERT_TRUE(runUntil([this] { return banners.size() == 2; }));
    // With HTTP status 500 the banner is the fixed "Http Error", and the "down" in the reply's
    // body is not shown.
    EXPECT_EQ(banners, (std::vector<std::string>{"registered", "Http Error"}));
    EXPECT_EQ(world.sceneName(), "Login");
    EXPECT_EQ(DataUtils::GetAccount(), "bob");
    EXPECT_EQ(DataUtils::GetPassword(), "pw");
    // Bound now: the login panel without registration, the account fixed, input back on.
    EXPECT_TRUE(shown("loginPanel"));
    EXPECT_FALSE(shown("registerPanel"));
    EXPECT_FALSE(shown("showRegisterBtn"));
    EXPECT_TRUE(field("accountInput").readOnly);
    EXPECT_EQ(field("accountInput").text, "bob");
    EXPECT_EQ(field("passwordInput").text, "pw");
    EXPECT_TRUE(inputOn());
}

TEST_F(LoginScreen, ReturnGoesBackToTheLoginPanel) {
    load("Login");
    click("showRegisterBtn");
    click("returnBtn");
    EXPECT_TRUE(shown("loginPanel"));
    EXPECT_FALSE(shown("registerPanel"));
    EXPECT_TRUE(shown("showRegisterBtn"));
}

// One form the scene must refuse by itself. The flag registering picks the panel and the button,
// typed lists the fields to fill, and a field left out of it stays empty.
struct LocalCheck {
    const char* name;
    bool registering;
    std::vector<std::pair<std::string, std::string>> typed;
    const char* banner;
};

class LoginScreenChecks : public LoginScreen, public ::testing::WithParamInterface<LocalCheck> {};

TEST_P(LoginScreenChecks, RefuseBeforeSendingAnything) {
    const LocalCheck& c = GetParam();
    load("Login");
    // The registration fields are on a panel of their own, so it has to be opened before anything
    // is typed into them.
    if (c.registering) click("showRegisterBtn");
    for (const auto& [name, text] : c.typed) type(name, text);
    click(c.registering ? "registerBtn" : "loginBtn");
    // The frames leave time for a request or a second banner to turn up before both are ruled out.
    frames(30);
    EXPECT_EQ(banners, std::vector<std::string>{c.banner});
    EXPECT_EQ(shared().requestCount(), 0u);
    EXPECT_TRUE(inputOn());
    // A refused form stays where it was: the registration panel remains open when registering and
    // remains closed when logging in.
    EXPECT_EQ(shown("registerPanel"), c.registering);
}

// The cases also fix which check comes first. RegisterNoPassword leaves the first password empty
// while the second is "pw", so the two differ as well, yet the message asks for the password.
// "Secret" against "secret" shows that the comparison minds case. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginScreenChecks,
    ::testing::Values(
        LocalCheck{"LoginNoAccount", false, {{"passwordInput", "pw"}}, "please enter your account"},
        LocalCheck{
            "LoginNoPassword", false, {{"accountInput", "ann"}}, "please enter your password"},
        LocalCheck{"RegisterNoAccount",
                   true,
                   {{"registerPassword1", "pw"}, {"registerPassword2", "pw"}},
                   "please enter your account"},
        LocalCheck{"RegisterNoPassword",
                   true,
                   {{"registerAccountInput", "ann"}, {"registerPassword2", "pw"}},
                   "please enter your password"},
        LocalCheck{"RegisterPasswordsDifferInCase",
                   true,
                   {{"registerAccountInput", "ann"},
                    {"registerPassword1", "Secret"},
                    {"registerPassword2", "secret"}},
                   "please enter confirm your password"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty banners list means that the player is shown nothing and the reply is only logged. An
// empty logError means that the log is not checked.
struct LoginReplyCase {
    const char* name;
    Answer answer;
    std::vector<std::string> banners;
    bool stored;  // account and password kept, though the scene stays
    const char* logError;
};

class LoginReplies : public LoginScreen, public ::testing::WithParamInterface<LoginReplyCase> {};

// Whatever the reply, the player must be able to try again: input is back on, the login panel is
// shown and no scene change has happened or is pending.
TEST_P(LoginReplies, LeaveTheScreenUsable) {
    const LoginReplyCase& c = GetParam();
    answer({{"/gameapi/login", c.answer}});
    load("Login");
    type("accountInput", "ann");
    type("passwordInput", "pw");
    click("loginBtn");
    settle();
    // A few more frames let a late banner or scene change appear before the lists are compared.
    frames(5);
    EXPECT_EQ(banners, c.banners);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(world.sceneName(), "Login");
    EXPECT_EQ(world.pendingScene(), "");
    EXPECT_TRUE(shown("loginPanel"));
    if (!c.stored) expectNothingStored();
    // Checked for the stored case too, since NoSessionId keeps the account and password but has no
    // session to keep.
    EXPECT_EQ(DataUtils::sessionid(), "");
    EXPECT_EQ(DataUtils::GetAccount(), c.stored ? "ann" : "");
    EXPECT_EQ(DataUtils::GetPassword(), c.stored ? "pw" : "");
    if (*c.logError) {
        EXPECT_TRUE(log.containsError(c.logError)) << c.logError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginReplies,
    ::testing::Values(
        LoginReplyCase{"Status500",
                       {500, R"({"code":200,"msg":"welcome","data":{"sessionId":"x"}})"},
                       {"Http Error"},
                       false,
                       ""},
        LoginReplyCase{"Refused",
                       {200, R"({"code":401,"msg":"wrong password"})"},
                       {"wrong password"},
                       false,
                       ""},
        // Not read as far as the message: told as a failed request.
        LoginReplyCase{"NotJson",
                       {200, "<html>busy</html>"},
                       {"Http Error"},
                       false,
                       "login reply not readable"},
        LoginReplyCase{"EmptyBody", {200, ""}, {"Http Error"}, false, "login reply not readable"},
        LoginReplyCase{"CutShort",
                       {200, R"({"code":200,"msg":"wel)"},
                       {"Http Error"},
                       false,
                       "login reply not readable"},
        LoginReplyCase{"NoMsg",
                       {200, R"({"code":200,"data":{"sessionId":"x"}})"},
                       {"Http Error"},
                       false,
                       "login reply not readable"},
        LoginReplyCase{"CodeNotANumber",
                       {200, R"({"code":"ok","msg":"welcome"})"},
                       {"Http Error"},
                       false,
                       "login reply not readable"},
        LoginReplyCase{"NoSessionId",
                       {200, R"({"code":200,"msg":"welcome","data":{}})"},
                       {"welcome"},
                       true,
                       "login reply not readable"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two looser forms of the reply are accepted. The code may be digits in a string, "200" here,
// although "ok" is refused above. The data may be a string that holds JSON, which is then parsed a
// second time to reach s-9.
TEST_F(LoginScreen, ReadsCodeAsTextAndDataAsAStringOfJson) {
    answer({{"/gameapi/login",
             {200, R"({"code":"200","msg":"hi","data":"{\"sessionId\":\"s-9\"}"})"}}});
    load("Login");
    type("accountInput", "ann");
    type("passwordInput", "pw");
    click("loginBtn");
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(DataUtils::sessionid(), "s-9");
}

TEST_F(LoginScreen, FailedAutomaticLoginLetsThePlayerTypeTheNewPassword) {
    bind("ann", "old");
    answer({{"/gameapi/login", {200, R"({"code":401,"msg":"wrong password"})"}}});
    load("Login");
    settle();
    EXPECT_EQ(banners, std::vector<std::string>{"wrong password"});
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(field("passwordInput").text, "old");

    // This replaces the refusal set for the same path, so the next login succeeds.
    answer({{"/gameapi/login", kWelcome}});
    type("passwordInput", "new");
    click("loginBtn");
    ASSERT_TRUE(signedIn());
    // Request 0 was the automatic login with the old password; the typed one is request 1.
    EXPECT_EQ(body(1)["password"], "new");
    EXPECT_EQ(DataUtils::GetPassword(), "new");
}

struct RegisterReplyCase {
    const char* name;
    Answer answer;
    const char* banner;
};

class RegisterReplies : public LoginScreen,
                        public ::testing::WithParamInterface<RegisterReplyCase> {};

// Unlike a login, which may keep the account without a session, a failed registration keeps
// nothing. No login may follow it either, so the list of paths holds the registration alone.
TEST_P(RegisterReplies, KeepThePanelAndStoreNothing) {
    const RegisterReplyCase& c = GetParam();
    answer({{"/gameapi/register", c.answer}});
    load("Login");
    click("showRegisterBtn");
    type("registerAccountInput", "bob");
    type("registerPassword1", "pw");
    type("registerPassword2", "pw");
    click("registerBtn");
    settle();
    frames(5);
    EXPECT_EQ(banners, std::vector<std::string>{c.banner});
    EXPECT_EQ(paths(), std::vector<std::string>{"/gameapi/register"});
    EXPECT_TRUE(shown("registerPanel"));
    EXPECT_TRUE(inputOn());
    expectNothingStored();
}

// The code 500 in Refused sits in a reply with HTTP status 200, so it counts as the server's
// refusal and its own text is shown, not "Http Error".
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterReplies,
    ::testing::Values(
        RegisterReplyCase{"Refused", {200, R"({"code":500,"msg":"name taken"})"}, "name taken"},
        // The status decides, whatever the body says.
        RegisterReplyCase{"Status404", {404, R"({"code":200,"msg":"registered"})"}, "Http Error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginScreen, PressesWhileALoginIsOutAreDropped) {
    // Holding the answers keeps the login out for as long as the test needs, so the later presses
    // fall within that time on a fast machine too.
    holdAnswers();
    answer({{"/gameapi/login", kWelcome}});
    load("Login");
    type("accountInput", "ann");
    type("passwordInput", "pw");
    click("loginBtn");
    ASSERT_TRUE(runUntil([] { return shared().requestCount() == 1; }));
    EXPECT_FALSE(inputOn());
    click("loginBtn");
    click("loginBtn");
    releaseAnswers();
    ASSERT_TRUE(signedIn());
    // Counted after the login is through, so a press that had been queued rather than dropped
    // would have had the chance to send its request.
    EXPECT_EQ(shared().requestCount(), 1u);
}

}  // namespace

namespace {

// The spinner turns from the press until the server's answer; a registration the server never
// answers ends, at the time-out, with a message that says so.
TEST_F(LoginScreen, ASpinnerTurnsWhileARequestIsOutAndSilenceIsNamedAtTheTimeOut) {
    // The first half lets a refused login come back and checks that the spinner stops with the
    // answer. The second half holds a registration's answer so that only the time-out can end it.
    holdAnswers();
    answer({{"/gameapi/login", {200, R"({"code":401,"msg":"wrong password"})"}}});
    load("Login");
    type("accountInput", "ann");
    type("passwordInput", "pw");
    EXPECT_FALSE(world.platform().activityRunning);
    click("loginBtn");
    EXPECT_TRUE(world.platform().activityRunning);
    releaseAnswers();
    settle();
    EXPECT_FALSE(world.platform().activityRunning);

    // Shortens the wait to half a second. It is set after the login part, which therefore does not
    // run under the short limit.
    engine::Settings::current().http_timeout = 0.5;
    holdAnswers();
    answer({{"/gameapi/register", {200, R"({"code":200,"msg":"registered"})"}}});
    click("showRegisterBtn");
    type("registerAccountInput", "bob");
    type("registerPassword1", "Hunter2");
    type("registerPassword2", "Hunter2");
    click("registerBtn");
    EXPECT_TRUE(world.platform().activityRunning);
    settle();
    EXPECT_FALSE(world.platform().activityRunning);
    // Looks at the last banner because the refused login already left one. The check for an empty
    // list has to come first, as back() on an empty vector is undefined.
    EXPECT_TRUE(
        runUntil([&] { return !banners.empty() && banners.back() == server_feedback::kNoAnswer; }));
    // The held reply is let go only after the checks, when it can no longer change their outcome.
    releaseAnswers();
}

}  // namespace
