#include "economy/daily_reward.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/deduction_money.h"
#include "menu/main_menu_ui.h"
#include "platform/world.h"

namespace keys = save_keys;

namespace {

constexpr std::uint64_t kTicksPerMs = 10000;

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
    const int h = static_cast<int>(remaining) / 3600;
    const float rest = remaining - static_cast<float>(h * 3600);
    const int m = static_cast<int>(rest) / 60;
    // Rounded, not truncated: 59.5 s and more read "60s".
    const long s = std::lround(std::fmod(rest, 60.0f));
    char text[48];
    std::snprintf(text, sizeof text, "%dh %02dm %02lds", h, m, s);
    return text;
}

float DailyReward::remaining() const {
    const auto now = static_cast<std::uint64_t>(world().services().wallClock->localTicks());
    // Unsigned on purpose: a clock set back before the last opening makes the chest ready.
    const std::uint64_t elapsed = (now - lastchestopen) / kTicksPerMs;
    return (MsToWait - static_cast<float>(elapsed)) / 1000.0f;
}

bool DailyReward::isChestReady() {
    if (remaining() >= 0) return false;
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
    lastchestopen = static_cast<std::uint64_t>(world().services().wallClock->localTicks());
    SaveStore::setString(keys::kLastChestOpen, std::to_string(lastchestopen));
    ChestButton->interactable = false;
    // The wallet's grants flush, which stores the opening time with them.
    DeductionMoney::instance->GiveCoin();
    DeductionMoney::instance->GiveGrenade(1);
    DeductionMoney::instance->TransferHealth(1);
    MainMenuUI::instance->BacktoMainMenuPan();
}
