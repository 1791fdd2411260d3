/*
 * Computes the surface textures pixel by pixel from arithmetic alone. makeSurfaceTexture turns
 * each pixel's centre into u and v between 0 and 1, asks the surface's pattern function for a
 * colour and stores it as RGBA bytes. The patterns combine hashed noise with distances to grid
 * lines, and hold no state, so the same surface and size give the same picture again.
 */
#include "frontend/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace frontend {

namespace {

// Unsigned arithmetic wraps on overflow by definition, so the large products are well defined and
// negative coordinates are accepted.
std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2654435761u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float random01(int x, int y, std::uint32_t seed) {
    // The low 16 bits are divided by 65535, so both 0 and 1 can occur.
    return float(hash(x, y, seed) & 0xffff) / 65535.0f;
}

// Smooth value noise on a lattice of `cells` cells across the texture, wrapping at its edges.
float valueNoise(float u, float v, int cells, std::uint32_t seed) {
    float x = u * float(cells), y = v * float(cells);
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The double remainder folds negative indices as well: with 8 cells, 8 becomes 0 and -1
        // becomes 7. The last cell thus blends into the first.
        return random01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    // Smoothstep flattens the blend at lattice points, which hides creases between cells; 0.25
    // becomes about 0.16.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = glm::mix(at(x0, y0), at(x0 + 1, y0), sx);
    float b = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
    return glm::mix(a, b, sy);
}

// Several octaves of noise, 0..1.
float fractalNoise(float u, float v, int cells, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 4; ++octave) {
        // Each octave doubles the cells and halves the weight, with a seed of its own so that the
        // layers do not line up. Dividing by the total, 1.875, brings the sum back to 0..1.
        sum += valueNoise(u, v, cells << octave, seed + std::uint32_t(octave)) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

// Distance in texture units to the nearest line of a grid of `n` lines across.
float gridDistance(float t, int n) {
    float f = t * float(n);
    // Lines lie at multiples of 1/n, the edges included. For t = 0.49 and n = 2, 0.98 is 0.02 from
    // a line, giving 0.01.
    return std::abs(f - std::round(f)) / float(n);
}

glm::vec3 concrete(float u, float v) {
    float n = fractalNoise(u, v, 8, 11);
    // About 1.5 percent of the cells of a fixed 512 grid are darkened, whatever the texture's
    // size.
    float speck = random01(int(u * 512), int(v * 512), 5) > 0.985f ? -0.12f : 0.0f;
    // Expansion joints every half texture.
    float joint = std::min(gridDistance(u, 2), gridDistance(v, 2)) < 0.006f ? -0.18f : 0.0f;
    return glm::vec3(0.56f, 0.55f, 0.52f) + (n - 0.5f) * 0.22f + speck + joint;
}

glm::vec3 wallBlocks(float u, float v) {
    // Blocks of one texture's width by a quarter of its height, every other row shifted.
    int row = int(v * 4);
    // Even rows get upright joints at u 0 and 0.5, odd rows at 0.25 and 0.75.
    float shifted = u + (row % 2 ? 0.25f : 0.0f);
    bool mortar = gridDistance(v, 4) < 0.012f || gridDistance(shifted, 2) < 0.008f;
    float n = fractalNoise(u, v, 8, 23);
    float tone = random01(int(shifted * 2), row, 31) * 0.08f;
    if (mortar) return glm::vec3(0.36f, 0.35f, 0.33f) + (n - 0.5f) * 0.1f;
    return glm::vec3(0.63f, 0.61f, 0.57f) + (n - 0.5f) * 0.18f - tone;
}

glm::vec3 crate(float u, float v) {
    // Planks with grain, inside a darker frame with a cross brace.
    float frame = std::min({u, v, 1 - u, 1 - v});
    float brace = std::abs(u - v) / std::sqrt(2.0f);
    // Squeezing u and stretching v draws the noise out along u, the way the planks run.
    float grain = fractalNoise(u * 0.25f, v * 4.0f, 4, 41);
    glm::vec3 wood = glm::vec3(0.62f, 0.45f, 0.25f) * (0.8f + grain * 0.4f);
    if (gridDistance(v, 5) < 0.008f) wood *= 0.6f;  // gaps between planks
    if (frame < 0.09f || brace < 0.045f) {
        // The colour is set anew, so plank gaps do not show through frame or brace.
        wood = glm::vec3(0.48f, 0.33f, 0.17f) * (0.85f + grain * 0.3f);
        if (frame < 0.01f || (brace > 0.04f && brace < 0.045f)) wood *= 0.55f;
    }
    return wood;
}

glm::vec3 metal(float u, float v) {
    // Panels with seams and rivets, streaked by brushing.
    float streak = valueNoise(u * 0.05f, v, 64, 53);
    glm::vec3 c = glm::vec3(0.42f, 0.47f, 0.52f) * (0.85f + streak * 0.3f);
    if (gridDistance(u, 2) < 0.01f || gridDistance(v, 2) < 0.01f) c *= 0.55f;
    // Doubling u and v gives four panels, each with its own 0..1 coordinates and a rivet near each
    // corner.
    glm::vec2 inPanel = glm::fract(glm::vec2(u, v) * 2.0f);
    for (float a : {0.08f, 0.92f})
        for (float b : {0.08f, 0.92f})
            if (glm::length(inPanel - glm::vec2(a, b)) < 0.035f) c = glm::vec3(0.7f, 0.74f, 0.78f);
    return c;
}

glm::vec3 hazard(float u, float v) {
    // Diagonal yellow and black bands, four per texture, with worn edges.
    float band = glm::fract((u + v) * 4.0f);
    float wear = fractalNoise(u, v, 8, 67);
    glm::vec3 c = band < 0.5f ? glm::vec3(0.98f, 0.8f, 0.05f) : glm::vec3(0.07f, 0.07f, 0.07f);
    return c * (0.85f + wear * 0.25f);
}

}  // namespace

TextureImage makeSurfaceTexture(Surface surface, int size) {
    TextureImage out;
    out.size = size;
    out.rgba.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Half a pixel is added to sample centres, so u and v never reach 1 and wallBlocks'
            // row stays at most 3.
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            glm::vec3 c{1.0f};
            switch (surface) {
                case Surface::Floor:
                    c = concrete(u, v);
                    break;
                case Surface::Wall:
                    c = wallBlocks(u, v);
                    break;
                case Surface::Crate:
                    c = crate(u, v);
                    break;
                case Surface::Metal:
                    c = metal(u, v);
                    break;
                case Surface::Hazard:
                    c = hazard(u, v);
                    break;
                case Surface::Plain:
                    break;
            }
            // Needed before the byte conversion: worn yellow can reach 0.98 * 1.1 = 1.078, which
            // would become 275 and wrap to 19. Plain skips the patterns and stays white.
            c = glm::clamp(c, 0.0f, 1.0f);
            std::uint8_t* p = &out.rgba[(std::size_t(y) * size + x) * 4];
            p[0] = std::uint8_t(std::lround(c.r * 255));
            p[1] = std::uint8_t(std::lround(c.g * 255));
            p[2] = std::uint8_t(std::lround(c.b * 255));
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace frontend
