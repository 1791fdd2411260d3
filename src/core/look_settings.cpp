/*
 * Keeps the look speed in SaveStore as a float in quarters and converts it to a whole step on
 * reading; scale is derived from that step, so it gets the same limits.
 */
#include "core/look_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"

namespace look_settings {

int step() {
    const float saved =
        SaveStore::getFloat(save_keys::kLookSensitivity, static_cast<float>(kStandardStep) / 4);
    // Tested before rounding, because lround has no defined result for NaN.
    if (std::isnan(saved)) return kStandardStep;
    // A saved 1.25 gives step 5; 0.3 rounds to 1, and 10 is cut from 40 to 8.
    return std::clamp(static_cast<int>(std::lround(saved * 4)), 1, kSteps);
}

void setStep(int step) {
    SaveStore::setFloat(save_keys::kLookSensitivity,
                        static_cast<float>(std::clamp(step, 1, kSteps)) / 4);
    SaveStore::flush();
}

float scale() { return static_cast<float>(step()) / 4; }

const char* caption(int step) {
    // Built once and kept, so the returned pointer stays valid after the call.
    static const std::array<std::string, kSteps + 1> captions = [] {
        std::array<std::string, kSteps + 1> made;
        for (int i = 1; i <= kSteps; ++i)
            made[std::size_t(i)] = "Look speed " + std::to_string(i * 25) + "%";
        return made;
    }();
    return captions[std::size_t(std::clamp(step, 1, kSteps))].c_str();
}

bool invertY() { return SaveStore::getInt(save_keys::kInvertY) == 1; }

void setInvertY(bool on) {
    SaveStore::setInt(save_keys::kInvertY, on ? 1 : 0);
    SaveStore::flush();
}

}  // namespace look_settings
