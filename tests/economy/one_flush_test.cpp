// A process killed right after any flush of the shop and the chest reopens to a state the player
// could have seen between two presses: goods never without their charge, a chest never opened
// without its gifts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "menu/menu_fixture.h"
#include "support/memory_store.h"

namespace {

namespace keys = save_keys;
using menu_test::MenuFixture;

class OneFlushTest : public MenuFixture {
  protected:
    // What the game holds between presses, restricted to the keys that storage holds then.
    static FlushRecorder::Snapshot current() {
        FlushRecorder::Snapshot out;
        for (const auto& e : SaveStore::entries()) out.emplace(e.key, e.value);
        return out;
    }
};

TEST_F(OneFlushTest, EveryFlushOfABuyAndChestScriptStoresAStateBetweenPresses) {
    FlushRecorder* recorder = useFlushRecorder();
    SaveStore::setInt(keys::kScore, 30000);
    SaveStore::flush();
    std::vector<FlushRecorder::Snapshot> between = {current()};
    buildMenu();
    frames(2);

    const std::vector<std::pair<const char*, std::function<void()>>> script = {
        {"grenade tab", [&] { menu->ShopPan(), menu->GrenadePan(); }},
        {"buy 3 grenades", [&] { wallet->DeductCoin(5000); }},
        {"health tab", [&] { menu->HealthPan(); }},
        {"buy 7 health packs", [&] { wallet->DeductCoin(7000); }},
        // The fixture's tabs are not children of the shop: closing it leaves them up.
        {"armory",
         [&] {
             menu->ShopBacktoMainMenuPan1(), menu->InventoryPan();
             menu->HealthPanel->setActive(false);
         }},
        {"rent the pistol", [&] { wallet->DeductCoin(1000); }},
        {"bonus panel", [&] { menu->InventoryBacktoMainMenuPan1(), menu->DailyBonusPan(); }},
        {"open the chest", [&] { chest->ChestClick(); }},
    };
    SaveStore::flush();
    between.push_back(current());
    for (const auto& [step, press] : script) {
        SCOPED_TRACE(step);
        const std::size_t flushesBefore = recorder->afterEachFlush.size();
        press();
        frames(2);
        SaveStore::flush();
        between.push_back(current());
        // A purchase or a grant is one flush, not one per key.
        EXPECT_LE(recorder->afterEachFlush.size() - flushesBefore, 2u);
    }
    EXPECT_EQ(SaveStore::getInt(keys::kGrenade), 3 + 1);
    EXPECT_EQ(SaveStore::getInt(keys::kGiveHealth), 7 + 1);
    EXPECT_EQ(SaveStore::getInt(keys::kPistol), 1);
    EXPECT_EQ(SaveStore::getInt(keys::kScore), 30000 - 5000 - 7000 - 1000 + 1000);

    for (std::size_t i = 0; i < recorder->afterEachFlush.size(); ++i) {
        const auto& onDisk = recorder->afterEachFlush[i];
        bool seen = false;
        for (const auto& state : between) seen = seen || state == onDisk;
        EXPECT_TRUE(seen) << "flush " << i << " stored a state no press left: score "
                          << SaveStore::getInt(keys::kScore);
    }
}

}  // namespace
