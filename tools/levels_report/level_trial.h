#pragma once
// One level played from the start by a bot in a headless gameplay scene, and what came of it.
// The bots play only through the on-screen controls the level shows, with the presses, drags
// and swipes a touch screen gives, and read the level as a player reads the screen (where the
// soldiers, the car and the bomb place are):
// - idle never touches the screen;
// - walk holds the movement pad full ahead from the start, touching nothing else;
// - hide walks to the nearest place out of every soldier's sight and stays there, never firing;
// - camp never leaves the spawn point, turning to shoot whatever soldier comes into sight;
// - rush runs straight (by the shortest way) at the nearest soldier, firing at what it sees;
// - touch goes for the nearest soldier (or the car, or the bomb place), stopping to shoot once
//   it is close, with a human's reaction time and aim error;
// - competent plays as touch does, and gets out of sight behind cover when it is being hurt,
//   coming out again once its pursuers have lost it.
#include <cstdint>
#include <string>

namespace level_trial {

enum class Player { Idle, Walk, Hide, Camp, Rush, Touch, Competent };
// "idle", "walk", ...
const char* playerName(Player player);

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
