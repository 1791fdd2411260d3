#pragma once
// An X server for the window tests: a private Xvfb when it is installed, else the desktop's
// DISPLAY. Started once per test program and stopped at its end.
#include <string>

class XDisplay {
  public:
    // Whether a display is ready (DISPLAY is set to it); `why` says what is missing if not.
    static bool ensure(std::string& why);
};
