// The change-password popup against a real HTTPS server.
#include <nlohmann/json.hpp>

#include "login_fixture.h"
#include "scenes/login_scene.h"
#include "scenes/password_popup_scene.h"
#include "server/data_utils.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

const Answer kChanged{200, R"({"code":200,"msg":"password changed"})"};
const Answer kSignedIn{200, R"({"code":200,"msg":"hi","data":{"sessionId":"s-new"}})"};

// Each test starts with both scenes registered and the login "ann" / "old" stored.
class PasswordPopup : public AccountScreenTest {
  protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        registerPasswordPopupScene();
        registerLoginScene();
        // The base SetUp resets the save store and puts in a memory vault, so the login is stored
        // only after it.
        DataUtils::SaveAccount("ann");
        DataUtils::SavePassword("old");
    }
    // Opens the popup from the settings tab and fills its fields.
    void openAndFill(const std::string& oldPw, const std::string& new1, const std::string& new2) {
        load("PasswordPopupTest");
        click("PasswordOn");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(shown("PopupPassword"));
        ASSERT_FALSE(shown("settingTab"));
        type("oldPassword", oldPw);
        type("newPassword1", new1);
        type("newPassword2", new2);
    }
};

TEST_F(PasswordPopup, AcceptedChangeSignsInAgainAndIsUsedByTheNextStart) {
    DataUtils::sessionid() = "s-old";
    answer({{"/gameapi/changePassword", kChanged}, {"/gameapi/login", kSignedIn}});
    openAndFill("old", "n3w", "n3w");
    click("Change");
    // Closed at once, before any answer.
    EXPECT_FALSE(shown("PopupPassword"));
    EXPECT_TRUE(shown("settingTab"));
    // The banner comes with the change's answer, before the sign-in with the new password that
    // keeps this run a working session (the server ended the old one).
    ASSERT_TRUE(runUntil([this] { return !banners.empty(); }));
    EXPECT_EQ(banners, std::vector<std::string>{"password changed"});
    EXPECT_EQ(DataUtils::sessionid(), "s-old");
    ASSERT_TRUE(runUntil([] { return DataUtils::sessionid() == "s-new"; }));
    ASSERT_EQ(paths(), (std::vector<std::string>{"/gameapi/changePassword", "/gameapi/login"}));
    EXPECT_EQ(shared().seen()[0].body,
              R"({"gameType":"QX","userName":"ann","oldPassword":"old","newPassword":"n3w"})");
    EXPECT_EQ(nlohmann::json::parse(shared().seen()[1].body)["password"], "n3w");
    EXPECT_EQ(DataUtils::sessionid(), "s-new");
    EXPECT_EQ(banners, std::vector<std::string>{"password changed"});
    EXPECT_EQ(DataUtils::GetPassword(), "n3w");
    EXPECT_EQ(DataUtils::GetAccount(), "ann");

    load("Login");
    ASSERT_TRUE(runUntil([this] { return world.sceneName() == "MainMenu"; }));
    EXPECT_EQ(nlohmann::json::parse(shared().seen().at(2).body)["password"], "n3w");
}

TEST_F(PasswordPopup, ARefusedSignInAfterTheChangeIsReportedAfterTheChangesBanner) {
    // Two ways for the sign-in to fail: status 200 with code 401 gives the server's own "no",
    // status 500 gives "Http Error". The first round stores "n3w", so password and session are set
    // back each time.
    for (auto [login, second] : {std::pair{Answer{200, R"({"code":401,"msg":"no"})"}, "no"},
                                 {Answer{500, "down"}, "Http Error"}}) {
        DataUtils::SavePassword("old");
        DataUtils::sessionid() = "s-old";
        // 400 frames of 1/60 s are about 6.7 s of game time. The last banner must be off screen
        // before the list is cleared: `noteBanner` compares a banner still showing with
        // `banners.back()`, which needs a list that is not empty.
        frames(400);  // let earlier banners pass
        banners.clear();
        answer({{"/gameapi/changePassword", kChanged}, {"/gameapi/login", login}});
        openAndFill("old", "n3w", "n3w");
        click("Change");
        settle();
        ASSERT_TRUE(runUntil([this] { return banners.size() == 2; }));
        EXPECT_EQ(banners, (std::vector<std::string>{"password changed", second}));
        EXPECT_EQ(DataUtils::GetPassword(), "n3w");  // the change itself went through
        // A refused sign-in is expected to leave the session id as it was.
        EXPECT_EQ(DataUtils::sessionid(), "s-old");
    }
}

// Covers both ways of closing: first `Change` after a sent request, then `Back` with text typed
// but never sent. The fields are read after the popup is opened again, as the player would see
// them.
TEST_F(PasswordPopup, FieldsAreEmptiedWhenThePopupCloses) {
    answer({{"/gameapi/changePassword", kChanged}, {"/gameapi/login", kSignedIn}});
    openAndFill("old", "n3w", "n3w");
    click("Change");
    ASSERT_TRUE(runUntil([this] { return !banners.empty(); }));
    click("PasswordOn");
    for (const char* name : {"oldPassword", "newPassword1", "newPassword2"})
        EXPECT_EQ(field(name).text, "") << name;
    type("oldPassword", "typed");
    click("Back");
    EXPECT_FALSE(shown("PopupPassword"));
    EXPECT_TRUE(shown("settingTab"));
    click("PasswordOn");
    EXPECT_EQ(field("oldPassword").text, "");
}

// Input that the popup refuses by itself, with the banner it shows. `name` becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct LocalCheck {
    const char* name;
    const char* oldPw;
    const char* new1;
    const char* new2;
    const char* banner;
};

class PasswordPopupChecks : public PasswordPopup,
                            public ::testing::WithParamInterface<LocalCheck> {};

TEST_P(PasswordPopupChecks, KeepThePopupOpenAndSendNothing) {
    const LocalCheck& c = GetParam();
    openAndFill(c.oldPw, c.new1, c.new2);
    click("Change");
    // Half a second of game time, so that a second banner or a request sent by mistake has a
    // chance to appear.
    frames(30);
    EXPECT_EQ(banners, std::vector<std::string>{c.banner});
    EXPECT_TRUE(shown("PopupPassword"));
    EXPECT_EQ(shared().requestCount(), 0u);
    EXPECT_EQ(DataUtils::GetPassword(), "old");
}

// Each case passes the checks before the one it aims at. "NoOld" has matching new passwords;
// "NoNew" leaves both empty, so they are equal and only the emptiness check can refuse them; "Abc"
// against "abc" shows that the comparison minds case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPopupChecks,
    ::testing::Values(LocalCheck{"NoOld", "", "a", "a", "please enter old password"},
                      LocalCheck{"NoNew", "old", "", "", "please enter new password"},
                      LocalCheck{"NewDiffersInCase", "old", "Abc", "abc",
                                 "please enter confirm new password"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply to the change request that must not alter the stored password, with the banners expected
// and whether the log reports an unreadable reply.
struct ReplyCase {
    const char* name;
    Answer answer;
    std::vector<std::string> banners;
    bool logsError;
};

class PasswordPopupReplies : public PasswordPopup,
                             public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PasswordPopupReplies, LeaveTheStoredPasswordAlone) {
    const ReplyCase& c = GetParam();
    // Only the change has an answer here; a request to any other path would get 404.
    answer({{"/gameapi/changePassword", c.answer}});
    openAndFill("old", "n3w", "n3w");
    click("Change");
    settle();
    frames(5);
    EXPECT_EQ(banners, c.banners);
    EXPECT_EQ(DataUtils::GetPassword(), "old");
    EXPECT_EQ(log.containsError("change reply not readable"), c.logsError);
}

// "Status500" carries an accepting body, but the status alone makes `ok` false, so the body is
// never parsed and nothing is logged. "WrongOldPassword" is readable and shows its message.
// "NoCode" has a message yet shows no banner, because the code is read first and its absence
// throws.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPopupReplies,
    ::testing::Values(
        // The server changed it but the answer is lost: the next start's login is refused and
        // the player types the new password there.
        ReplyCase{
            "Status500", {500, R"({"code":200,"msg":"password changed"})"}, {"Http Error"}, false},
        ReplyCase{"WrongOldPassword",
                  {200, R"({"code":403,"msg":"wrong old password"})"},
                  {"wrong old password"},
                  false},
        ReplyCase{"NotJson", {200, "oops"}, {}, true},
        ReplyCase{"NoCode", {200, R"({"msg":"password changed"})"}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordPopup, StoresWhatWasSentEvenAfterItsSceneIsGone) {
    holdAnswers();
    answer({{"/gameapi/changePassword", kChanged}, {"/gameapi/login", kSignedIn}});
    openAndFill("old", "sent", "sent");
    click("Change");
    ASSERT_TRUE(runUntil([] { return shared().requestCount() == 1; }));
    click("PasswordOn");
    type("newPassword1", "typed later");
    world.loadScene("MainMenu");
    frames(1);
    ASSERT_EQ(world.sceneName(), "MainMenu");
    releaseAnswers();
    ASSERT_TRUE(runUntil([] { return DataUtils::sessionid() == "s-new"; }));
    EXPECT_EQ(DataUtils::GetPassword(), "sent");
    EXPECT_EQ(banners, std::vector<std::string>{"password changed"});
}

// Two changes are sent without waiting between them, and the server judges each by its new
// password: "first" is refused with 403, "second" accepted. The refused one must neither store its
// password nor disturb the other.
TEST_F(PasswordPopup, EachOfTwoChangesIsHandledOnItsOwn) {
    shared().respond([](const httplib::Request& q, httplib::Response& r) {
        auto body = nlohmann::json::parse(q.body);
        if (q.path == "/gameapi/login") return r.set_content(kSignedIn.body, "application/json");
        bool second = body["newPassword"] == "second";
        r.set_content(
            second ? R"({"code":200,"msg":"changed again"})" : R"({"code":403,"msg":"refused"})",
            "application/json");
    });
    openAndFill("old", "first", "first");
    click("Change");
    click("PasswordOn");
    type("oldPassword", "old");
    type("newPassword1", "second");
    type("newPassword2", "second");
    click("Change");
    settle();
    ASSERT_TRUE(runUntil([this] { return banners.size() == 2; }));
    // Two changes and one login make three; the refused change adds no login.
    EXPECT_EQ(shared().requestCount(), 3u);  // the second change signs in again
    EXPECT_EQ(DataUtils::GetPassword(), "second");
}

}  // namespace
