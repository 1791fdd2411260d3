#include "economy/deduction_money.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "economy/coin_orders.h"
#include "platform/engine/counters.h"
#include "platform/engine/world.h"
#include "server/data_utils.h"

namespace keys = save_keys;

engine::Handle<DeductionMoney> DeductionMoney::instance;

namespace {

struct Pack {
    std::int32_t price;
    std::int32_t count;
};
// Grenades and health packs sell in the same three packs.
constexpr Pack kPacks[] = {{5000, 3}, {7000, 7}, {10000, 10}};
// One day of the pistol, the M416, the MP5 and the sniper rifle, in the order of kRentals.
constexpr std::int32_t kRentalPrices[] = {1000, 2000, 4000, 6000};
static_assert(std::size(kRentalPrices) == keys::kRentals.size());
constexpr float kRentalSeconds = 86400;
// What the player reads about each rental, in the same order.
constexpr const char* kRentalNames[] = {"pistol", "M416", "MP5", "sniper rifle"};
static_assert(std::size(kRentalNames) == keys::kRentals.size());

std::optional<std::int32_t> packFor(int price) {
    for (const Pack& p : kPacks)
        if (p.price == price) return p.count;
    return std::nullopt;
}

void banner(const std::string& text) {
    if (Tips::Ins) Tips::Ins->Show(text);
}

const keys::RentalKeys* rentalFor(int price) {
    for (std::size_t i = 0; i < std::size(kRentalPrices); ++i)
        if (kRentalPrices[i] == price) return &keys::kRentals[i];
    return nullptr;
}

// Rentals add up: a running or even a lapsed rental is extended from its stored end time.
// Times are Unix seconds in a float, so they move in the float's steps (128 s today).
void extendRental(const keys::RentalKeys& rental, std::int64_t now) {
    SaveStore::setInt(rental.flag, 1);
    const float end = SaveStore::getFloat(rental.endTime);
    const float from = end > 0 ? end : static_cast<float>(now);
    SaveStore::setFloat(rental.endTime, from + kRentalSeconds);
}

// How many OneFlush groups are open.
int openGroups = 0;

void add(std::string_view key, std::int32_t amount) {
    SaveStore::setInt(key, engine::saturatingAdd(SaveStore::getInt(key), amount));
    if (openGroups == 0) SaveStore::flush();
}

bool shown(const engine::Handle<engine::GameObject>& panel) {
    const engine::GameObject* o = panel.get();
    return o && o->activeInHierarchy();
}

}  // namespace

void DeductionMoney::RechargeForCoin(int coin) { coin_orders::order(coin); }

void DeductionMoney::showPayLink(const std::string& link) {
    if (!PayLinkPanel || !PayLinkText) return;
    PayLinkText->text = link;
    PayLinkPanel->setActive(true);
}

void DeductionMoney::CopyPayLink() {
    if (!PayLinkText || PayLinkText->text.empty()) return;
    world().platform().clipboardText = PayLinkText->text;
    banner("The pay link is on the clipboard");
}

void DeductionMoney::ClosePayLink() {
    if (PayLinkPanel) PayLinkPanel->setActive(false);
}

void DeductionMoney::start() { instance = engine::handle(*this); }

void DeductionMoney::update() {
    // The coin-order poll goes first: every 5 seconds of frame time while a session is open.
    if (!DataUtils::sessionid().empty()) {
        _checkTime -= world().clock().deltaTime();
        if (_checkTime <= 0) {
            _checkTime = 5;
            coin_orders::poll();
        }
    }

    // Only the panel in front counts: a flag left from a panel shown before would make one
    // press buy in two categories (grenades bought from the health tab).
    isGrenade = shown(GrenadesPanel);
    isHealth = !isGrenade && shown(HealthPanel);
    isGunPanel = !isGrenade && !isHealth && shown(GunPanel);

    if (SaveStore::getInt(keys::kScore) <= 0) SaveStore::setInt(keys::kScore, 0);
}

DeductionMoney::OneFlush::OneFlush() { ++openGroups; }

DeductionMoney::OneFlush::~OneFlush() {
    if (--openGroups == 0) SaveStore::flush();
}

void DeductionMoney::DeductCoin(int value) {
    bool short_ = false;
    std::vector<std::string> bought;
    {
        const OneFlush purchase;
        coin = SaveStore::getInt(keys::kScore);
        // Each purchase must be covered by what the earlier purchases of this press left, so
        // one press never spends more than the balance.
        auto affords = [&](bool offered) {
            if (offered && coin < value) short_ = true;
            return offered && coin >= value;
        };
        if (auto count = packFor(value); affords(isGrenade && count)) {
            coin -= value;
            GiveGrenade(*count);
            bought.push_back(std::to_string(*count) + " grenades");
        }
        if (auto count = packFor(value); affords(isHealth && count)) {
            coin -= value;
            TransferHealth(*count);
            bought.push_back(std::to_string(*count) + " health packs");
        }
        if (const auto* rental = rentalFor(value); affords(isGunPanel && rental)) {
            coin -= value;
            extendRental(*rental, world().services().wallClock->unixSeconds());
            const auto index = static_cast<std::size_t>(rental - keys::kRentals.data());
            bought.push_back(std::string("the ") + kRentalNames[index] + " for a day");
        }
        SaveStore::setInt(keys::kScore, coin);
    }
    // Told once the purchase is stored, so what the player reads is what the game keeps.
    for (const std::string& what : bought) banner("Bought " + what);
    if (short_) {
        banner("Not enough coins: this costs " + std::to_string(value) + ", you have " +
               std::to_string(std::max<std::int32_t>(coin, 0)));
        onShortOfCoins.invoke();
    }
}

void DeductionMoney::GiveCoin() { add(keys::kScore, 1000); }
void DeductionMoney::GiveGrenade(int value2) { add(keys::kGrenade, value2); }
void DeductionMoney::TransferHealth(int value) { add(keys::kGiveHealth, value); }

void DeductionMoney::WatchAddforCoin() { SaveStore::setInt(keys::kWatchaddCoin, 1); }
void DeductionMoney::WatchAddforHealth() { SaveStore::setInt(keys::kWatchaddHealth, 1); }
void DeductionMoney::WatchAddforGrendae() { SaveStore::setInt(keys::kWatchaddGrenade, 1); }
void DeductionMoney::RewardAd() { SaveStore::setInt(keys::kWatchaddCoin, 1); }
void DeductionMoney::IntersertitalAd() {}

bool DeductionMoney::useHealthPack(float health, float fullHealth) {
    const std::int32_t packs = SaveStore::getInt(keys::kGiveHealth);
    if (health >= fullHealth || packs < 1) return false;
    SaveStore::setInt(keys::kGiveHealth, packs - 1);
    return true;
}

void DeductionMoney::grenadeThrown() {
    SaveStore::setInt(keys::kGrenade, SaveStore::getInt(keys::kGrenade) - 1);
}
