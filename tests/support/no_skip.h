#pragma once
// Tests that need the machine's help (an X server, a PostgreSQL cluster) skip where it has none,
// so that a developer's `ctest` stays green. CI sets GAME_TESTS_NO_SKIP=1, and there a missing
// X server or cluster fails the test instead: a suite that passes by skipping proves nothing.
#include <cstdlib>
#include <string_view>

namespace test_support {

inline bool skipsAreFailures() {
    const char* v = std::getenv("GAME_TESTS_NO_SKIP");
    return v && std::string_view(v) == "1";
}

}  // namespace test_support
