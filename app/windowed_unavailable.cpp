// Until the desktop front end is built, the windowed mode says so. Remove this file when
// app/frontend/ defines runWindowed.
#include <iostream>

#include "frontend/frontend.h"

int runWindowed(engine::World&, const AppOptions&) {
    std::cerr << "error: this build has no window front end yet; use --headless\n";
    return 2;
}
