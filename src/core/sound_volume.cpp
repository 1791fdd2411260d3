/*
 * The volume is saved as a fraction and shown as whole steps; reading and writing both clamp, so
 * neither leaves the range.
 */
#include "core/sound_volume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"

namespace sound_volume {

float level() {
    const float saved = SaveStore::getFloat(save_keys::kSoundVolume, 1.0f);
    // std::clamp would let NaN through, since every comparison with it is false.
    if (std::isnan(saved)) return 1.0f;
    return std::clamp(saved, 0.0f, 1.0f);
}

// Rounds to the nearest step: a saved 0.68 gives 7, where truncating would give 6.
int step() { return static_cast<int>(std::lround(level() * kSteps)); }

void setStep(int step) {
    SaveStore::setFloat(save_keys::kSoundVolume,
                        static_cast<float>(std::clamp(step, 0, kSteps)) / kSteps);
    SaveStore::flush();
}

const char* caption(int step) {
    // Built once and kept, so the returned pointer stays valid after the call.
    static const std::array<std::string, kSteps + 1> captions = [] {
        std::array<std::string, kSteps + 1> made;
        for (int i = 0; i <= kSteps; ++i)
            made[std::size_t(i)] =
                i == 0 ? "Volume: off" : "Volume " + std::to_string(i * 100 / kSteps) + "%";
        return made;
    }();
    return captions[std::size_t(std::clamp(step, 0, kSteps))].c_str();
}

}  // namespace sound_volume
