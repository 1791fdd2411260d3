#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace gameserver {

// Unix time in milliseconds, the unit of every time the database keeps.
inline int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Where the server reads the time of day (expiries, order times): the system's clock, or one a
// test moves to see what a day later looks like.
using WallClock = std::function<int64_t()>;

}  // namespace gameserver
