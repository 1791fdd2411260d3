#pragma once
// The game's sound effects and music, made in code: each clip name gives mono 16-bit samples at
// kSampleRate, the same on every run. Voice lines are not made here: they are spoken into files
// at build time.
#include <cstdint>
#include <string_view>
#include <vector>

namespace frontend {

inline constexpr int kSampleRate = 22050;

// The samples of a clip; empty for a name this synthesiser does not make.
std::vector<std::int16_t> synthesize(std::string_view clip);

// The clip names it makes, for the tests and the loader.
const std::vector<std::string_view>& synthesizedClips();

}  // namespace frontend
