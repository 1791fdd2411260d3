// The armory rows of the main menu, rebuilt every frame from the saved rentals.
#include "menu/armory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/save_keys.h"
#include "menu/menu_fixture.h"
#include "support/case_name.h"

namespace {

using test_support::PrintTo;

namespace keys = save_keys;
using menu_test::kNow;
using menu_test::MenuFixture;

const std::string kOffer = "Validity Time\xEF\xBC\x9A 1 Day";

struct Weapon {
    const char* prefix;  // of the row's objects
    int price;
    std::string_view flag, endTime;
};
const Weapon kWeapons[] = {
    {"Pistol", 1000, keys::kPistol, keys::kPistolTime},
    {"M416", 2000, keys::kM146, keys::kM146Time},
    {"Mp5", 4000, keys::kMp5, keys::kMp5Time},
    {"Sniper", 6000, keys::kSniper, keys::kSniperTime},
};

class ArmoryTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        buildMenu();
        frames(1, 0);
    }
    bool part(const Weapon& w, const char* suffix) {
        return shown((std::string(w.prefix) + suffix).c_str());
    }
    // The layout of a weapon once rented, or the scene's own before any rental.
    void expectRentedLayout(const Weapon& w, bool rented) {
        EXPECT_EQ(part(w, "Buy"), rented);
        EXPECT_EQ(part(w, "Buybt"), rented);
        EXPECT_EQ(part(w, "UnLocked"), rented);
        EXPECT_NE(part(w, "Equiped"), rented);
        EXPECT_NE(part(w, "Locked"), rented);
    }
    const std::string& validity(const Weapon& w) {
        return text((std::string(w.prefix) + "EndTime").c_str());
    }
};

TEST_F(ArmoryTest, NeverRentedKeepsTheSceneLayoutAndOffersADay) {
    frames(2, 0);
    for (const Weapon& w : kWeapons) {
        SCOPED_TRACE(w.prefix);
        expectRentedLayout(w, false);
        EXPECT_EQ(validity(w), kOffer);
    }
}

TEST_F(ArmoryTest, ARentalBoughtInTheMenuShowsOnTheNextFrame) {
    for (const Weapon& w : kWeapons) {
        SCOPED_TRACE(w.prefix);
        SaveStore::setInt(keys::kScore, w.price);
        menu->InventoryPan();
        frames(1, 0);
        wallet->DeductCoin(w.price);
        frames(1, 0);
        EXPECT_EQ(SaveStore::getInt(w.flag), 1);
        expectRentedLayout(w, true);
        // kNow and a day later are whole steps of the float the end time is saved in.
        EXPECT_EQ(validity(w), "Validity Period : 2023-11-15 22:13:20");
    }
}

struct EndCase {
    const char* name;
    double clockOffset;    // from kNow
    double endTimeOffset;  // from kNow
    bool running;
};

class RentalEnd : public ArmoryTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RentalEnd, OnlyAFutureEndTimeCountsAsRunning) {
    const EndCase& c = GetParam();
    clock().set(kNow + c.clockOffset);
    for (const Weapon& w : kWeapons) {
        SaveStore::setInt(w.flag, 1);
        SaveStore::setFloat(w.endTime, static_cast<float>(kNow + c.endTimeOffset));
    }
    frames(1, 0);
    for (const Weapon& w : kWeapons) {
        SCOPED_TRACE(w.prefix);
        expectRentedLayout(w, true);  // the flag stays, whatever the time
        EXPECT_EQ(validity(w).rfind("Validity Period : ", 0) == 0, c.running) << validity(w);
        if (!c.running) {
            EXPECT_EQ(validity(w), kOffer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RentalEnd,
    ::testing::Values(EndCase{"Running", 0, 128, true}, EndCase{"EndedAnHourAgo", 3600, 0, false},
                      EndCase{"EndsExactlyNow", 0, 0, false},
                      // 50 s later still reads as the same float step as the end time.
                      EndCase{"EqualAfterConversionToFloat", 50, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArmoryTest, AnEndTimeWithoutACalendarDateLeavesTheRestOfTheMenuWorking) {
    SaveStore::setInt(keys::kPistol, 1);
    SaveStore::setFloat(keys::kPistolTime, std::numeric_limits<float>::infinity());
    SaveStore::setInt(keys::kScore, 321);
    frames(1, 0);
    EXPECT_EQ(validity(kWeapons[0]), kOffer);  // left as it was
    EXPECT_EQ(validity(kWeapons[1]), kOffer);
    EXPECT_EQ(text("TotalCoins"), "321");
    EXPECT_FALSE(log.containsError("MainMenuUI"));
}

}  // namespace
