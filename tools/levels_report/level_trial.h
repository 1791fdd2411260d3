#pragma once
// One level played from the start by a bot in a headless gameplay scene, and what came of it.
// Three players are offered: one who never touches the screen; one who plays only through the
// on-screen controls the level shows, with the presses, drags and swipes a touch screen gives;
// and a camper, who plays the same controls but never leaves the spawn point, turning to shoot
// whatever soldier comes into sight.
#include <cstdint>
#include <string>

namespace level_trial {

enum class Player { Idle, Touch, Camp };

struct Outcome {
    bool won = false;
    bool lost = false;
    double seconds = 0;     // game time from the first frame of play to the end (or limit)
    float damageTaken = 0;  // hit points the player lost
    // Frames in which a live soldier was on its way somewhere, those in which it made no way,
    // and the longest spell one soldier made none, in seconds.
    long walkingFrames = 0;
    long stuckFrames = 0;
    double longestStall = 0;
};

struct Trial {
    int level = 1;
    Player player = Player::Idle;
    std::uint32_t seed = 1;
    double limit = 150;  // seconds of game time before the trial gives up
};

// Plays the trial in a fresh world. Registers the gameplay scene the first time; resets the
// in-memory save store.
Outcome play(const Trial& trial);

// Turns the player at the spawn point to `yawDegrees`, then holds the movement stick full ahead
// for `seconds`, touching nothing else; the level runs on for a second after.
Outcome walkStraight(int level, float yawDegrees, double seconds);

}  // namespace level_trial
