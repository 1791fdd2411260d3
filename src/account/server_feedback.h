#pragma once
// What the player sees while a request they pressed for is out with the game server: the
// spinner from the press to the answer, and a plain message when the server never answered.
#include <string>

class ServerReply;

namespace server_feedback {

// The spinner, shown from a press that asks the server until its answer arrives.
void busy();
void idle();

// The message for a request that failed: one that says the server did not answer in time, or
// the game's usual "Http Error" for the others.
std::string failure(const ServerReply* reply);

inline constexpr const char* kNoAnswer =
    "The game server did not answer in time. Check your connection and try again.";

}  // namespace server_feedback
