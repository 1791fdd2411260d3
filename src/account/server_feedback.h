#pragma once
// What the player sees while a request they pressed for is out with the game server: the
// spinner from the press to the answer, and a plain message when the server never answered.
#include <string>

class ServerReply;

namespace server_feedback {

// The spinner, shown from a press that asks the server until its answer arrives.
void busy();
void idle();

// The message for a request that failed: one that says the server did not answer in time, one
// that says there is no connection when nothing came back at all, or the game's usual
// "Http Error" for the others.
std::string failure(const ServerReply* reply);

inline constexpr const char* kNoAnswer =
    "The game server did not answer in time. Check your connection and try again.";

inline constexpr const char* kNoConnection =
    "No connection to the game server. Check your connection and try again.";
// The automatic sign-in found no connection: the game opens without one.
inline constexpr const char* kPlayingOffline =
    "No connection: playing offline. Signing in and buying coins need the network.";

}  // namespace server_feedback
