// The wallet in a small headless main menu: three purchase panels and the wallet component.
#include "economy/deduction_money.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/login_scene.h"
#include "support/case_name.h"
#include "support/memory_store.h"

namespace {

using test_support::PrintTo;

namespace keys = save_keys;
using engine::GameObject;
using engine::SaveValue;

constexpr double kNow = 1'700'000'000.0;
// Rental ends are stored as floats, which near kNow are 128 seconds apart. kNow and a day are both
// multiples of 128, so adding days to kNow loses nothing and the tests can compare for equality.
constexpr float kDay = 86400;

// The values index the panels vector, so their order has to match the list of names in SetUp.
enum Panel { Grenades, Health, Guns };

class WalletTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        // Replaces the storage behind the save store. Its entries change only with a flush, which
        // lets a test tell a value that was merely set from one that was stored.
        stored = useMemoryStore();
        // A common parent lets a test hide all three panels at once without touching their own
        // active state.
        GameObject& shop = world.createObject("shop");
        for (const char* name : {"GrenadesPanel", "HealthPanel", "GunPanel"}) {
            panels.push_back(&world.createObject(name, &shop));
            panels.back()->setActive(false);
        }
        wallet = &world.createObject("DeductionMoney").addComponent<DeductionMoney>();
        wallet->GrenadesPanel = panels[Grenades]->handle();
        wallet->HealthPanel = panels[Health]->handle();
        wallet->GunPanel = panels[Guns]->handle();
        // A wallet takes over DeductionMoney::instance in its first frame, so one is run before
        // the test body starts.
        frame();
    }
    // The save store is static and outlives the fixture, so it is emptied for the tests that
    // follow.
    void TearDown() override { SaveStore::resetInMemory(); }

    void frame() { world.frame(1.0f / 60); }
    // Shows each panel in turn, hiding the one before, a frame each: never a frame with none.
    void visit(const std::vector<Panel>& order) {
        // The old panel is hidden and the new one shown before the frame runs, so the wallet sees
        // a direct switch. The last panel stays open, and a later visit has to begin with it, or
        // two panels would be shown at once.
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0) panels[order[i - 1]]->setActive(false);
            panels[order[i]]->setActive(true);
            frame();
        }
    }
    // The value that reached storage with a flush.
    std::optional<SaveValue> flushed(std::string_view key) const {
        // Looks in storage and not in the live save store. An empty result means that the key was
        // never flushed, which is not the same as a stored 0.
        auto it = stored->entries.find(key);
        if (it == stored->entries.end()) return std::nullopt;
        return it->second;
    }

    // The wall clock starts at kNow, which is what the expected rental ends are counted from.
    engine::World world{engine::Services::forTests(kNow)};
    // The objects belong to the world, which is declared first and therefore destroyed after these
    // pointers.
    std::vector<GameObject*> panels;
    DeductionMoney* wallet = nullptr;
    engine::MemoryStoreBackend* stored = nullptr;
};

TEST_F(WalletTest, OnlyTheShownPanelsFlagIsSet) {
    EXPECT_FALSE(wallet->isGrenade || wallet->isHealth || wallet->isGunPanel);
    // The flags are worked out in a frame and not at setActive, so each change is followed by one
    // before the checks.
    visit({Grenades});
    EXPECT_TRUE(wallet->isGrenade);
    EXPECT_FALSE(wallet->isHealth || wallet->isGunPanel);
    // Straight from one panel to the next: the flag of the one left behind goes.
    visit({Grenades, Health});
    EXPECT_TRUE(wallet->isHealth);
    EXPECT_FALSE(wallet->isGrenade || wallet->isGunPanel);
    visit({Health, Guns});
    EXPECT_TRUE(wallet->isGunPanel);
    EXPECT_FALSE(wallet->isGrenade || wallet->isHealth);
    panels[Guns]->setActive(false);
    frame();
    EXPECT_FALSE(wallet->isGrenade || wallet->isHealth || wallet->isGunPanel);

    // Two panels at once: the first in order wins.
    panels[Health]->setActive(true);
    // Health was shown first and grenades second, yet grenades win: the wallet's fixed order
    // decides, not the order of opening.
    panels[Grenades]->setActive(true);
    frame();
    EXPECT_TRUE(wallet->isGrenade);
    EXPECT_FALSE(wallet->isHealth);

    // A panel whose parent is hidden is not shown.
    panels[Grenades]->parent()->setActive(false);
    // Both panels are still active themselves here; only the hidden parent makes them count as not
    // shown.
    frame();
    EXPECT_FALSE(wallet->isGrenade || wallet->isHealth || wallet->isGunPanel);
}

struct PackCase {
    const char* name;
    // Visited in this order; the last one is still open when the button is pressed.
    std::vector<Panel> panels;
    // value is what the button passes to DeductCoin. It serves as the price and also picks the
    // pack, so it need not match anything on sale.
    std::int32_t score, value;
    std::int32_t score_after, grenades, healthPacks;
};

class PackPurchase : public WalletTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PackPurchase, GrantsWhatTheBalanceCoversAndFlushes) {
    const PackCase& c = GetParam();
    SaveStore::setInt(keys::kScore, c.score);
    visit(c.panels);
    wallet->DeductCoin(c.value);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), c.score_after);
    EXPECT_EQ(SaveStore::getInt(keys::kGrenade), c.grenades);
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), c.healthPacks);
    // Every call rewrites the balance and flushes, also when nothing was bought.
    EXPECT_EQ(flushed(keys::kScore), SaveValue(c.score_after));
    // When nothing of this kind was ever bought the key may be missing from storage, which counts
    // as 0 here.
    EXPECT_EQ(flushed(keys::kGrenade).value_or(0), SaveValue(c.grenades));
    EXPECT_EQ(flushed(keys::kGiveHealth).value_or(0), SaveValue(c.healthPacks));
}

// The same number means different goods on different panels, so a leftover flag from the tab
// before would show as the wrong item. The row with 12000 coins could pay for two packs at 5000;
// the 7000 left prove that one press charges once.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackPurchase,
    ::testing::Values(
        PackCase{"ThreeGrenades", {Grenades}, 5000, 5000, 0, 3, 0},
        PackCase{"SevenGrenades", {Grenades}, 7500, 7000, 500, 7, 0},
        PackCase{"TenHealthPacks", {Health}, 12000, 10000, 2000, 0, 10},
        PackCase{"TooFewCoins", {Grenades}, 4999, 5000, 4999, 0, 0},
        PackCase{"NotAPrice", {Grenades, Health, Guns}, 8000, 3000, 8000, 0, 0},
        PackCase{"WeaponPriceInTheGrenadeShop", {Grenades}, 8000, 1000, 8000, 0, 0},
        // From the grenade tab straight to the health tab: the press buys health packs only.
        PackCase{"HealthAfterGrenadeTab", {Grenades, Health}, 6000, 5000, 1000, 0, 3},
        PackCase{"HealthAfterGrenadeTabOnlyOnce", {Grenades, Health}, 12000, 5000, 7000, 0, 3},
        PackCase{"GrenadesAfterHealthTab", {Health, Grenades}, 7000, 7000, 0, 7, 0},
        PackCase{"HealthAfterGrenadeTabTooFewCoins", {Grenades, Health}, 4000, 5000, 4000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RentalCase {
    const char* name;
    // The pair of save keys for one weapon: the flag that says it is rented and the time at which
    // the rental ends.
    keys::RentalKeys weapon;
    std::int32_t price, score;
    float endBefore;  // 0: never rented
    bool rented;
    float endAfter;
    std::int32_t score_after;
};

class Rental : public WalletTest, public ::testing::WithParamInterface<RentalCase> {};

TEST_P(Rental, AddsOneDayToTheStoredEndOrToNow) {
    const RentalCase& c = GetParam();
    SaveStore::setInt(keys::kScore, c.score);
    // For a weapon that was never rented the key stays unset, so the wallet has to count from the
    // present time instead.
    if (c.endBefore > 0) SaveStore::setFloat(c.weapon.endTime, c.endBefore);
    visit({Guns});
    // On the gun panel the price alone picks the weapon: 1000, 2000, 4000 and 6000 stand for
    // kRentals 0 to 3.
    wallet->DeductCoin(c.price);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), c.score_after);
    EXPECT_EQ(SaveStore::getInt(c.weapon.flag), c.rented ? 1 : 0);
    // A refused rental must leave the end as it was, as with the M416, whose running end stays
    // unchanged when one coin is lacking.
    EXPECT_EQ(SaveStore::getFloat(c.weapon.endTime), c.endAfter);
    if (c.rented) {
        // Flag and end time must both have reached storage with the press; one without the other
        // would not describe a rental.
        EXPECT_EQ(flushed(c.weapon.flag), SaveValue(1));
        EXPECT_EQ(flushed(c.weapon.endTime), SaveValue(c.endAfter));
    }
}

const float kNowAsFloat = static_cast<float>(kNow);
// Five hours are 18000 seconds, which is no multiple of 128, so the float rounds to kNow + 18048.
// The expected end is built from this rounded value, as the wallet's is from the stored one.
const float kRunningEnd = static_cast<float>(kNow + 5 * 3600);
const float kLapsedEnd = static_cast<float>(kNow - 3 * 86400);

INSTANTIATE_TEST_SUITE_P(
    Cases, Rental,
    ::testing::Values(
        RentalCase{"FirstMp5", keys::kRentals[2], 4000, 5000, 0, true, kNowAsFloat + kDay, 1000},
        RentalCase{"PistolWhileRunning", keys::kRentals[0], 1000, 1000, kRunningEnd, true,
                   kRunningEnd + kDay, 0},
        // A lapsed rental still extends from its old end, which stays in the past.
        RentalCase{"SniperLapsedThreeDaysAgo", keys::kRentals[3], 6000, 6000, kLapsedEnd, true,
                   kLapsedEnd + kDay, 0},
        RentalCase{"PistolWith999Coins", keys::kRentals[0], 1000, 999, 0, false, 0, 999},
        RentalCase{"M416TooFewCoins", keys::kRentals[1], 2000, 1999, kRunningEnd, false,
                   kRunningEnd, 1999}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalletTest, TwoRentalsOfOneWeaponAddTwoDays) {
    SaveStore::setInt(keys::kScore, 2000);
    visit({Guns});
    wallet->DeductCoin(1000);
    wallet->DeductCoin(1000);
    // The second rental counts from the end that the first one stored, so the days add up to kNow
    // + 172800 seconds. Counting both from the present time would leave a single day.
    EXPECT_EQ(SaveStore::getFloat(keys::kPistolTime), kNowAsFloat + kDay + kDay);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 0);
}

TEST_F(WalletTest, ANegativeBalanceIsZeroedByTheNextFrameWithoutAFlush) {
    SaveStore::setInt(keys::kScore, -4000);
    // Puts -4000 into storage first. Finding it there after the frame shows that only the live
    // value was corrected.
    SaveStore::flush();
    frame();
    // The default of -1 tells a balance that was set to 0 from a key that was removed.
    EXPECT_EQ(SaveStore::getInt(keys::kScore, -1), 0);
    EXPECT_EQ(flushed(keys::kScore), SaveValue(-4000));
    // A positive balance passes through the same frame unchanged.
    SaveStore::setInt(keys::kScore, 10);
    frame();
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 10);
}

TEST_F(WalletTest, CountersStopAtTheLargestInt) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Each counter starts so close to the limit that its reward would overflow: GiveCoin adds 1000
    // where only 10 fit. The sum stops at the largest value and does not wrap to a negative one.
    SaveStore::setInt(keys::kScore, kMax - 10);
    SaveStore::setInt(keys::kGrenade, kMax - 1);
    SaveStore::setInt(keys::kGiveHealth, kMax);
    wallet->GiveCoin();
    wallet->GiveGrenade(3);
    wallet->TransferHealth(10);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), kMax);
    EXPECT_EQ(SaveStore::getInt(keys::kGrenade), kMax);
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), kMax);
}

TEST_F(WalletTest, RewardsAddAndFlush) {
    wallet->GiveCoin();
    wallet->GiveGrenade(1);
    wallet->TransferHealth(1);
    wallet->GiveCoin();
    // Two coin rewards of 1000 each; the values are read from storage, so a reward that was added
    // but not flushed would fail here.
    EXPECT_EQ(flushed(keys::kScore), SaveValue(2000));
    EXPECT_EQ(flushed(keys::kGrenade), SaveValue(1));
    EXPECT_EQ(flushed(keys::kGiveHealth), SaveValue(1));
}

TEST_F(WalletTest, AdHandlersOnlyRecordTheirFlagWithoutAFlush) {
    wallet->WatchAddforHealth();
    wallet->WatchAddforGrendae();
    wallet->IntersertitalAd();
    // Checked before RewardAd, to show that none of the three calls above touches the coin flag.
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddCoin), 0);
    wallet->RewardAd();
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddCoin), 1);
    // Removed so that the 1 found next can only come from WatchAddforCoin.
    SaveStore::deleteKey(keys::kWatchaddCoin);
    wallet->WatchAddforCoin();
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddCoin), 1);
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddHealth), 1);
    EXPECT_EQ(SaveStore::getInt(keys::kWatchaddGrenade), 1);
    // Storage is still empty after all the handlers, so none of them flushed.
    EXPECT_TRUE(stored->entries.empty());
}

TEST_F(WalletTest, InstanceIsTheNewestWalletFromItsFirstFrameUntilItIsDestroyed) {
    EXPECT_EQ(DeductionMoney::instance.get(), wallet);
    auto& newer = world.createObject("wallet2").addComponent<DeductionMoney>();
    // Adding the component is not enough; the older wallet stays the instance until the newer one
    // has had a frame.
    EXPECT_EQ(DeductionMoney::instance.get(), wallet);
    frame();
    EXPECT_EQ(DeductionMoney::instance.get(), &newer);
    world.destroy(newer.gameObject());
    frame();
    // The first wallet still exists, but the instance does not fall back to it. Using the empty
    // handle throws, so code that may run without a wallet has to test it first.
    EXPECT_TRUE(DeductionMoney::instance.empty());
    EXPECT_THROW(DeductionMoney::instance->GiveCoin(), engine::EmptyHandleError);
}

TEST_F(WalletTest, PanelsMissingFromTheSceneCountAsHidden) {
    engine::LogCapture log;
    // Its three panel handles are never set. An empty handle throws when it is used, so the wallet
    // must test for it each frame, and it does so without a log line.
    auto& bare = world.createObject("bare wallet").addComponent<DeductionMoney>();
    SaveStore::setInt(keys::kScore, -5);
    frame();
    EXPECT_FALSE(bare.isGrenade || bare.isHealth || bare.isGunPanel);
    EXPECT_EQ(SaveStore::getInt(keys::kScore, -1), 0);
    EXPECT_TRUE(log.lines.empty());
}

// Any shortfall counts as hurt, so 99.5 of 100 uses up a pack while full health keeps it. A count
// of zero or below owns nothing and is left as it is, even at -2.
TEST(WalletInPlay, AHealthPackIsUsedOnlyWhenHurtAndOwned) {
    struct Case {
        float health, full;
        std::int32_t packs;
        bool used;
        std::int32_t left;
    };
    for (const Case& c :
         {Case{40, 100, 2, true, 1}, Case{99.5f, 100, 1, true, 0}, Case{100, 100, 3, false, 3},
          Case{10, 100, 0, false, 0}, Case{10, 100, -2, false, -2}}) {
        // There is no fixture here, so the store is emptied before each row and once more at the
        // end.
        SaveStore::resetInMemory();
        SaveStore::setInt(keys::kGiveHealth, c.packs);
        EXPECT_EQ(DeductionMoney::useHealthPack(c.health, c.full), c.used) << c.health;
        EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), c.left) << c.health;
    }
    SaveStore::resetInMemory();
}

TEST(WalletInPlay, AThrowUsesOneGrenade) {
    SaveStore::resetInMemory();
    SaveStore::setInt(keys::kGrenade, 3);
    DeductionMoney::grenadeThrown();
    DeductionMoney::grenadeThrown();
    EXPECT_EQ(SaveStore::getInt(keys::kGrenade), 1);
    SaveStore::resetInMemory();
}

}  // namespace

namespace {

// What a press on a purchase button tells the player.
struct FeedbackCase {
    // This suite is instantiated without a name function, so gtest numbers its cases and spaces
    // are allowed here. In the two suites above the names become test names and may hold only
    // letters, digits and underscores.
    const char* name;
    Panel panel;
    int price;
    int coins;
    const char* banner;  // nullptr: nothing is said
    // Whether onShortOfCoins must fire; it is separate from the banner, since a purchase also
    // shows one.
    bool shortOfCoins;
};

class PurchaseFeedback : public WalletTest, public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(PurchaseFeedback, SaysWhatWasBoughtOrThatTheCoinsFallShort) {
    const FeedbackCase& c = GetParam();
    // The banner has to exist before the press that writes to it.
    ensureBanner(world);
    int shortCalls = 0;
    wallet->onShortOfCoins.add([&] { ++shortCalls; });
    SaveStore::setInt(keys::kScore, c.coins);
    visit({c.panel});
    wallet->DeductCoin(c.price);
    // The press comes first and the banner is looked at one frame later.
    frame();
    if (c.banner) {
        EXPECT_TRUE(Tips::Ins->bg->gameObject().activeInHierarchy());
        EXPECT_EQ(Tips::Ins->msgTxt->text, c.banner);
    } else {
        EXPECT_FALSE(Tips::Ins->bg->gameObject().activeInHierarchy());
    }
    // Counted and not just noted, so a press that reported the shortage twice would fail.
    EXPECT_EQ(shortCalls, c.shortOfCoins ? 1 : 0);
}

// The last row has 0 coins and a price that is not on sale. It must stay silent: the wallet looks
// for the pack before it compares coins, so an unknown price is not reported as a shortage.
INSTANTIATE_TEST_SUITE_P(
    Presses, PurchaseFeedback,
    ::testing::Values(FeedbackCase{"grenades", Grenades, 5000, 6000, "Bought 3 grenades", false},
                      FeedbackCase{"health packs", Health, 7000, 7000, "Bought 7 health packs",
                                   false},
                      FeedbackCase{"a rental", Guns, 4000, 4000, "Bought the MP5 for a day", false},
                      FeedbackCase{"one coin short", Grenades, 10000, 9999,
                                   "Not enough coins: this costs 10000, you have 9999", true},
                      FeedbackCase{"a rental short", Guns, 6000, 100,
                                   "Not enough coins: this costs 6000, you have 100", true},
                      FeedbackCase{"no such price", Health, 3000, 0, nullptr, false}));

}  // namespace
