#pragma once
#include <chrono>
#include <cstdint>

namespace gameserver {

// Unix time in milliseconds, the unit of every time the database keeps.
inline int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace gameserver
