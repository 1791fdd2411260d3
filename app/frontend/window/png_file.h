#pragma once
// Writes screenshots as PNG files.
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

// `rgb`: `height` rows of `width` pixels, three bytes each, top row first. The file appears
// whole or not at all; on failure `error` says why.
bool writePng(const std::filesystem::path& file, int width, int height,
              const std::vector<unsigned char>& rgb, std::string& error);

}  // namespace frontend
