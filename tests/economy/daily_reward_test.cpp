// The daily chest on the bonus panel of a headless main menu, against a set wall clock.
#include "economy/daily_reward.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/save_keys.h"
#include "core/tips.h"
#include "menu/menu_fixture.h"
#include "scenes/login_scene.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

namespace keys = save_keys;
using menu_test::MenuFixture;

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr float kDayMs = 86'400'000;

class ChestTest : public MenuFixture {
  protected:
    std::int64_t nowTicks() { return world.services().wallClock->localTicks(); }
    // Builds the menu and opens the bonus panel, which starts the chest. The frames take no
    // time, so the chest reads the clock the test set.
    void openBonusPanel() {
        buildMenu();
        frames(1, 0);
        menu->DailyBonusPan();
        frames(1, 0);
    }
    engine::Button& button() { return *object("ChestButton").getComponent<engine::Button>(); }
    // The world moves the set wall clock on with its frames.
    void advance(double seconds) { frames(static_cast<int>(seconds * 60 + 0.5)); }
};

TEST_F(ChestTest, ReadyOnAFreshInstall) {
    openBonusPanel();
    EXPECT_EQ(text("ChestTimer"), "Ready!");
    EXPECT_TRUE(button().interactable);
}

struct CountdownCase {
    const char* name;
    double secondsAgo;
    const char* shown;
};

class Countdown : public ChestTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(Countdown, ShowsTheTimeLeftWithTheButtonOff) {
    chestWait = kDayMs;
    const auto opened =
        nowTicks() - static_cast<std::int64_t>(GetParam().secondsAgo * kTicksPerSecond);
    SaveStore::setString(keys::kLastChestOpen, std::to_string(opened));
    openBonusPanel();
    EXPECT_FALSE(button().interactable);
    EXPECT_EQ(text("ChestTimer"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Countdown,
    ::testing::Values(CountdownCase{"OneMinuteLeft", 23 * 3600 + 59 * 60, "0h 01m 00s"},
                      // Rounded to whole seconds before the split: never "60s".
                      CountdownCase{"FiftyNinePointSevenSecondsLeft", 86400 - 59.7, "0h 01m 00s"},
                      CountdownCase{"JustUnderADayLeft", 0.4, "24h 00m 00s"},
                      CountdownCase{"HalfASecondPastTheMinute", 86400 - 60.4, "0h 01m 00s"},
                      CountdownCase{"HoursMinutesSeconds", 86400 - (3 * 3600 + 5 * 60 + 9),
                                    "3h 05m 09s"},
                      CountdownCase{"JustOpened", 0, "24h 00m 00s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChestTest, OpeningGrantsTheRewardAndReturnsToTheMainPanelAfterTwoSeconds) {
    SaveStore::setInt(keys::kScore, 200);
    SaveStore::setInt(keys::kGiveHealth, 4);
    openBonusPanel();
    const std::int64_t openedAt = nowTicks();
    button().press();

    EXPECT_EQ(SaveStore::getInt(keys::kScore), 1200);
    EXPECT_EQ(SaveStore::getInt(keys::kGrenade), 1);
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), 5);
    EXPECT_FALSE(button().interactable);
    // The wallet's flush stores the opening time with the grant.
    const std::string ticks = std::to_string(openedAt);
    EXPECT_EQ(ticks.size(), 18u);
    EXPECT_EQ(stored->entries.at(std::string(keys::kLastChestOpen)), engine::SaveValue(ticks));
    EXPECT_EQ(stored->entries.at(std::string(keys::kScore)), engine::SaveValue(1200));

    // A second press on the disabled button grants nothing.
    button().press();
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 1200);

    frames(110);  // 1.83 s
    EXPECT_FALSE(shown("MainmenuPanel"));
    EXPECT_TRUE(shown("DaiyBonusPanel"));
    frames(11);
    EXPECT_TRUE(shown("MainmenuPanel"));
    EXPECT_FALSE(shown("DaiyBonusPanel"));
}

TEST_F(ChestTest, ReadyAgainWhenTheDefaultFiveSecondsHavePassed) {
    openBonusPanel();
    button().press();
    advance(2.5);  // back on the main panel
    menu->DailyBonusPan();
    advance(2.4);
    EXPECT_FALSE(button().interactable);
    EXPECT_EQ(text("ChestTimer"), "0h 00m 00s");
    advance(0.2);
    EXPECT_TRUE(button().interactable);
    EXPECT_EQ(text("ChestTimer"), "Ready!");
}

TEST_F(ChestTest, UnreadableOrFutureOpeningTimeMakesTheChestReady) {
    chestWait = kDayMs;
    const std::string future = std::to_string(nowTicks() + 3600 * kTicksPerSecond);
    for (const std::string stored :
         {"", "abc", "-5", "12x", " 12", "99999999999999999999999", future.c_str()}) {
        SCOPED_TRACE("LastChestOpen=" + stored);
        SaveStore::setString(keys::kLastChestOpen, stored);
        openBonusPanel();
        EXPECT_TRUE(button().interactable);
        EXPECT_EQ(text("ChestTimer"), "Ready!");
        for (engine::GameObject* o : world.objects()) world.destroy(*o);
        frames();
    }
}

}  // namespace

namespace {

// The chest says what it gave, and is drawn open until it is ready again.
TEST_F(ChestTest, OpeningSaysWhatItGaveAndTheChestStaysOpenUntilReady) {
    ensureBanner(world);
    openBonusPanel();
    const engine::Image& picture = *object("ChestPicture").getComponent<engine::Image>();
    EXPECT_EQ(picture.picture, "chest.closed");
    button().press();
    frames(1);
    EXPECT_EQ(Tips::Ins->msgTxt->text,
              "The chest gave you 1000 coins, 1 grenade and 1 health pack");
    EXPECT_EQ(picture.picture, "chest.open");
    advance(4);
    menu->DailyBonusPan();  // the menu went back to its main panel meanwhile
    frames(1);
    EXPECT_EQ(picture.picture, "chest.open");
    advance(2);
    EXPECT_EQ(picture.picture, "chest.closed");
}

}  // namespace
