#pragma once
// How the view follows the player's swipes and mouse: a speed against the standard one, changed
// in steps from the settings, and whether up and down are swapped. Saved like the sound volume.
namespace look_settings {

// Steps of a quarter of the standard speed, from a quarter to twice it.
inline constexpr int kSteps = 8;
inline constexpr int kStandardStep = 4;

// The saved step, 1 to kSteps; the standard one when none was saved, and a saved value outside
// the range (or no number at all) is brought back into it.
int step();
// Saves `step` (kept within 1 to kSteps) and writes it to the save file at once.
void setStep(int step);
// The speed against the standard one: 0.25 to 2.
float scale();
// What the settings panel shows, e.g. "Look speed 125%".
const char* caption(int step);

bool invertY();
// Saves the switch and writes it to the save file at once.
void setInvertY(bool on);

}  // namespace look_settings
