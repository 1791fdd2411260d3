/*
 * Draws numbers from the generator in the current services, looked up again on each call.
 */
#include "platform/engine/random.h"

#include <random>
#include <utility>

#include "platform/services/services.h"

namespace engine {
namespace {

std::mt19937& generator() { return Services::current().random; }

}  // namespace

int Random::range(int minInclusive, int maxInclusive) {
    // The distribution requires its lower bound first, so range(5, 2) draws from 2 to 5.
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(generator());
}

float Random::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator()); }

void Random::seed(std::uint32_t seed) { generator().seed(seed); }

}  // namespace engine
