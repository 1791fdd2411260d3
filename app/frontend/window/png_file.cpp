/*
 * Checks the pixel buffer against the picture's size, encodes it to a temporary file and renames
 * that into place, removing it on failure.
 */
#include "frontend/window/png_file.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace frontend {

bool writePng(const std::filesystem::path& file, int width, int height,
              const std::vector<unsigned char>& rgb, std::string& error) {
    // Widening to size_t before multiplying keeps a large picture from overflowing int.
    if (width <= 0 || height <= 0 || rgb.size() != std::size_t(width) * height * 3) {
        error = "no picture to write";
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    // Cleared so that a leftover value is not reported as the encoder's reason.
    errno = 0;
    if (!stbi_write_png(partial.c_str(), width, height, 3, rgb.data(), width * 3)) {
        error = "cannot write " + file.string() + ": " +
                (errno ? std::strerror(errno) : "the PNG encoder failed");
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        // The message is already built, so ec can be overwritten here.
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace frontend
