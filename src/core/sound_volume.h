#pragma once
// The player's sound volume: one level for music and effects alike, saved with the other
// settings and changed in steps from the settings panel.
namespace sound_volume {

// Steps between silent and full.
inline constexpr int kSteps = 10;

// The saved level, 0 to 1; full when none was saved, and a saved value outside the range (or no
// number at all) is brought back into it.
float level();
// The level in whole steps, 0 to kSteps.
int step();
// Saves `step` (kept within 0 to kSteps) and writes it to the save file at once.
void setStep(int step);
// What the settings panel shows, e.g. "Volume 70%".
const char* caption(int step);

}  // namespace sound_volume
