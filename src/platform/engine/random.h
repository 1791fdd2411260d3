#pragma once
// The random generator of the world in force (of the standby services outside any world).
// Runs differ unless a test seeds it.
#include <cstdint>

namespace engine {

class Random {
  public:
    // A whole number from `minInclusive` to `maxInclusive`, uniformly.
    static int range(int minInclusive, int maxInclusive);
    // A number in [0, 1).
    static float value();
    static void seed(std::uint32_t seed);
};

}  // namespace engine
