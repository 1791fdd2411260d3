#pragma once
// Saved counters are 32-bit; an addition that would pass either end stops there instead of
// wrapping (a balance of 2147483000 plus a kill's bounty must not read as a debt).
#include <cstdint>
#include <limits>

namespace engine {

// `base` + `amount`, held within the 32-bit range.
inline std::int32_t saturatingAdd(std::int32_t base, std::int64_t amount) {
    const std::int64_t sum = static_cast<std::int64_t>(base) + amount;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

}  // namespace engine
