#pragma once
// The game-server account bound to this device and the session of this run.
#include <string>

class DataUtils {
  public:
    DataUtils() = delete;

    // The session the server gave at the last successful login of this run; never saved.
    static inline std::string sessionid;
};
