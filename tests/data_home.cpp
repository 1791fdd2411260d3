// Linked into every test program. The default data folders of the game and the server follow
// XDG_DATA_HOME, so pointing it into the build tree before any test runs keeps every program a
// test starts out of the player's own data, whether the tests run through ctest or by hand.
#include <cstdio>
#include <cstdlib>

namespace {

struct DataHome {
    DataHome() {
        if (setenv("XDG_DATA_HOME", TEST_DATA_HOME, 1) != 0) {
            std::perror("cannot set XDG_DATA_HOME for the tests");
            std::abort();
        }
    }
} dataHome;

}  // namespace
