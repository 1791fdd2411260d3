#pragma once
// The armory's display of the four rentable weapons, rebuilt every frame from the saved rental
// records: a weapon once rented shows as unlocked for good, and its text tells until when the
// current rental runs or offers a new day.
#include <string>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/ui/widgets.h"

namespace armory {

// One weapon's saved keys and its objects in the menu; an object missing from the scene is
// skipped.
struct Row {
    std::string_view flag, endTime;
    engine::GameObject *buy, *buyButton, *equipped, *locked, *unlocked;
    engine::Text* validity;
};

// "Validity Period : <local date and time>" while `endTime` lies after `now` (both Unix seconds
// in the float the rental is saved in), else the rental offer.
std::string validityText(float endTime, float now);

void refresh(const Row& row, float now);

}  // namespace armory
