#include "menu/armory.h"

#include <stdexcept>

#include "core/save_store.h"
#include "server/data_utils.h"

namespace armory {

namespace {

void show(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

std::string validityText(float endTime, float now) {
    if (endTime > now) return "Validity Period : " + DataUtils::GetEndTime(endTime);
    return "Validity Time\xEF\xBC\x9A 1 Day";  // full-width colon
}

void refresh(const Row& row, float now) {
    // Only a rented weapon changes the scene's layout; the flag is never cleared.
    if (SaveStore::getInt(row.flag) == 1) {
        show(row.buy, true);
        show(row.buyButton, true);
        show(row.equipped, false);
        show(row.locked, false);
        show(row.unlocked, true);
    }
    if (!row.validity) return;
    try {
        row.validity->text = validityText(SaveStore::getFloat(row.endTime), now);
    } catch (const std::out_of_range&) {
        // A damaged end time (no calendar date) keeps the old text rather than stopping the
        // rest of the menu's frame.
    }
}

}  // namespace armory
