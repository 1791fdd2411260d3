#include "economy/daily_reward.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "core/tips.h"
#include "economy/deduction_money.h"
#include "platform/engine/world.h"

namespace keys = save_keys;

namespace {

constexpr std::uint64_t kTicksPerMs = 10000;
constexpr const char* kClosed = "chest.closed";
constexpr const char* kOpen = "chest.open";

// Anything but a plain unsigned decimal (a damaged or hand-edited save) counts as never opened.
std::uint64_t parseTicks(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return 0;
    return value;
}

}  // namespace

std::string DailyReward::countdown(float remaining) {
    // Rounded once to whole seconds, then split: rounding only the seconds would show 59.7 s
    // left as "0h 00m 60s".
    const long total = std::max(0L, std::lround(remaining));
    char text[48];
    std::snprintf(text, sizeof text, "%ldh %02ldm %02lds", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

float DailyReward::remaining() const {
    const auto now = static_cast<std::uint64_t>(world().services().wallClock->localTicks());
    // Unsigned on purpose: a clock set back before the last opening makes the chest ready.
    const std::uint64_t elapsed = (now - lastchestopen) / kTicksPerMs;
    return (MsToWait - static_cast<float>(elapsed)) / 1000.0f;
}

bool DailyReward::isChestReady() {
    const bool ready = remaining() < 0;
    if (engine::Image* picture = ChestPicture.get()) picture->picture = ready ? kClosed : kOpen;
    if (!ready) return false;
    ChestTimer->text = "Ready!";
    return true;
}

void DailyReward::start() {
    lastchestopen = parseTicks(
        SaveStore::getString(keys::kLastChestOpen, std::string(keys::kLastChestOpenDefault)));
    if (!isChestReady()) ChestButton->interactable = false;
}

void DailyReward::update() {
    if (ChestButton->interactable) return;
    if (isChestReady()) {
        ChestButton->interactable = true;
        return;
    }
    ChestTimer->text = countdown(remaining());
}

void DailyReward::ChestClick() {
    // Found before anything is written: without a wallet the chest stays closed.
    DeductionMoney& wallet = *DeductionMoney::instance;
    {
        // The opening time and the three gifts reach storage together or not at all.
        const DeductionMoney::OneFlush grant;
        lastchestopen = static_cast<std::uint64_t>(world().services().wallClock->localTicks());
        SaveStore::setString(keys::kLastChestOpen, std::to_string(lastchestopen));
        wallet.GiveCoin();
        wallet.GiveGrenade(1);
        wallet.TransferHealth(1);
    }
    ChestButton->interactable = false;
    if (engine::Image* picture = ChestPicture.get()) picture->picture = kOpen;
    if (Tips::Ins) Tips::Ins->Show("The chest gave you 1000 coins, 1 grenade and 1 health pack");
    onOpened.invoke();
}
