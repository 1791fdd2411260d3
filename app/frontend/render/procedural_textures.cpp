/*
 * Paints square RGBA images from formulas, with no image data read from anywhere. Each painter
 * turns a position u, v from 0 to 1 into a colour, built from lattice noise, distances to grid
 * lines and a few fixed tones. The public functions pick a painter by enum value and hand it to
 * one shared loop, which visits the pixels and converts the colours to bytes. No state is kept
 * between calls, and the seeds are constants written into the painters, so a pattern depends only
 * on the kind asked for and the size.
 */
#include "frontend/render/procedural_textures.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace frontend {

namespace {

// Mixes a lattice point and a seed into 32 scrambled bits. The arithmetic is unsigned, so overflow
// simply wraps, and a negative coordinate converts to a defined value.
std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2654435761u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps the low 16 bits and divides by their largest value, so both 0 and 1 can come out.
float random01(int x, int y, std::uint32_t seed) {
    return float(hash(x, y, seed) & 0xffff) / 65535.0f;
}

// Smooth value noise on a lattice of `cells` cells across the texture, wrapping at its edges.
float valueNoise(float u, float v, int cells, std::uint32_t seed) {
    float x = u * float(cells), y = v * float(cells);
    // floor rather than a plain cast keeps the fraction below within 0 to 1 for negative positions
    // too.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The double modulo brings any index into 0 to cells - 1: with 8 cells, 8 becomes 0 and -1
        // becomes 7. The last cell therefore blends into the first.
        return random01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    // These weights have zero slope at both ends, so the lattice lines do not show as creases.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = glm::mix(at(x0, y0), at(x0 + 1, y0), sx);
    float b = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
    return glm::mix(a, b, sy);
}

// Several octaves of noise, 0..1.
float fractalNoise(float u, float v, int cells, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 4; ++octave) {
        // Each octave doubles the cells and halves the strength, under a seed of its own so that
        // the layers do not line up. Starting from 8 cells they are 8, 16, 32 and 64.
        sum += valueNoise(u, v, cells << octave, seed + std::uint32_t(octave)) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    // The weights add up to 1.875, and dividing by them brings the sum back to 0 to 1.
    return sum / weight;
}

// Distance in texture units to the nearest line of a grid of `n` lines across.
float gridDistance(float t, int n) {
    // Lines lie at every multiple of 1/n, both edges included. With t = 0.52 and n = 2, f is 1.04
    // and the distance 0.04 / 2 = 0.02.
    float f = t * float(n);
    return std::abs(f - std::round(f)) / float(n);
}

glm::vec3 concrete(float u, float v) {
    float n = fractalNoise(u, v, 8, 11);
    // About 1.5 percent of the lattice points pass the threshold and become dark specks.
    float speck = random01(int(u * 512), int(v * 512), 5) > 0.985f ? -0.12f : 0.0f;
    // Expansion joints every half texture.
    float joint = std::min(gridDistance(u, 2), gridDistance(v, 2)) < 0.006f ? -0.18f : 0.0f;
    return glm::vec3(0.56f, 0.55f, 0.52f) + (n - 0.5f) * 0.22f + speck + joint;
}

glm::vec3 wallBlocks(float u, float v) {
    // Blocks of one texture's width by a quarter of its height, every other row shifted.
    int row = int(v * 4);
    // Upright joints come every half texture, so a quarter moves odd rows by half a block: there a
    // joint falls at u = 0.25, where shifted is 0.5.
    float shifted = u + (row % 2 ? 0.25f : 0.0f);
    bool mortar = gridDistance(v, 4) < 0.012f || gridDistance(shifted, 2) < 0.008f;
    float n = fractalNoise(u, v, 8, 23);
    // One random value per block, looked up by its shifted column and row, so a whole block shares
    // its shade.
    float tone = random01(int(shifted * 2), row, 31) * 0.08f;
    if (mortar) return glm::vec3(0.36f, 0.35f, 0.33f) + (n - 0.5f) * 0.1f;
    return glm::vec3(0.63f, 0.61f, 0.57f) + (n - 0.5f) * 0.18f - tone;
}

glm::vec3 crate(float u, float v) {
    // Planks with grain, inside a darker frame with a cross brace.
    float frame = std::min({u, v, 1 - u, 1 - v});
    // The distance to the diagonal u = v, measured at right angles to it, hence the division by
    // the root of two.
    float brace = std::abs(u - v) / std::sqrt(2.0f);
    // Squeezing u and stretching v makes the noise 16 times longer along u, which reads as grain
    // running along the planks.
    float grain = fractalNoise(u * 0.25f, v * 4.0f, 4, 41);
    glm::vec3 wood = glm::vec3(0.62f, 0.45f, 0.25f) * (0.8f + grain * 0.4f);
    if (gridDistance(v, 5) < 0.008f) wood *= 0.6f;  // gaps between planks
    // Frame and brace replace the plank colour instead of tinting it, so the gaps between planks
    // do not show through them. Their own outlines are darkened next.
    if (frame < 0.09f || brace < 0.045f) {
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
    // Coordinates within one of the 2 by 2 panels. A rivet's centre lies 0.08 from two edges and
    // its radius is 0.035, so it keeps clear of the seam, which reaches 0.02 in these units.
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
    // The sum u + v = 0.1 gives a band value of 0.4, yellow; 0.2 gives 0.8, black. Crossing the
    // texture either way adds exactly 4, so the bands meet at the edges.
    glm::vec3 c = band < 0.5f ? glm::vec3(0.98f, 0.8f, 0.05f) : glm::vec3(0.07f, 0.07f, 0.07f);
    return c * (0.85f + wear * 0.25f);
}

glm::vec3 sand(float u, float v) {
    // Wind ripples across fine grain.
    float n = fractalNoise(u, v, 8, 71);
    // Six ripples along v, each pushed by noise up to 0.8 of a wavelength so that the crests
    // wander.
    float ripple = std::sin((v * 6 + valueNoise(u, v, 4, 73) * 0.8f) * 6.2831853f);
    float grain = random01(int(u * 256), int(v * 256), 79) * 0.06f;
    return glm::vec3(0.80f, 0.68f, 0.46f) + (n - 0.5f) * 0.16f + ripple * 0.035f + grain;
}

glm::vec3 grass(float u, float v) {
    // Tufts of grass with bare patches of earth.
    float patch = fractalNoise(u, v, 4, 83);
    float blade = random01(int(u * 256), int(v * 256), 89);
    glm::vec3 green = glm::vec3(0.30f, 0.46f, 0.18f) * (0.75f + blade * 0.45f);
    glm::vec3 earth = glm::vec3(0.42f, 0.33f, 0.22f) * (0.85f + blade * 0.2f);
    // Below 0.58 the ground is all grass, above 0.7 all earth, and between them the two blend.
    return glm::mix(green, earth, glm::smoothstep(0.58f, 0.7f, patch));
}

glm::vec3 asphalt(float u, float v) {
    // Dark tarmac with light grit and a worn painted line down the middle.
    float n = fractalNoise(u, v, 16, 97);
    float grit = random01(int(u * 512), int(v * 512), 101) > 0.93f ? 0.1f : 0.0f;
    glm::vec3 c = glm::vec3(0.22f, 0.22f, 0.23f) + (n - 0.5f) * 0.08f + grit;
    // Two dashes per texture, each 0.3 long with a gap of 0.2. The noise moves the paint's cover
    // between 0.6 and 0.9, which lets tarmac through.
    if (std::abs(u - 0.5f) < 0.02f && glm::fract(v * 2) < 0.6f)
        c = glm::mix(c, glm::vec3(0.92f, 0.86f, 0.6f), 0.75f + (n - 0.5f) * 0.3f);
    return c;
}

glm::vec3 tiles(float u, float v) {
    // Square tiles in two tones with grout between them.
    int tx = int(u * 4), ty = int(v * 4);
    bool grout = gridDistance(u, 4) < 0.01f || gridDistance(v, 4) < 0.01f;
    float n = fractalNoise(u, v, 8, 103);
    if (grout) return glm::vec3(0.30f, 0.28f, 0.26f);
    // Four tiles each way is an even number, so the two tones still alternate across the texture's
    // edge.
    glm::vec3 c = (tx + ty) % 2 ? glm::vec3(0.72f, 0.66f, 0.56f) : glm::vec3(0.55f, 0.36f, 0.28f);
    return c * (0.88f + n * 0.22f);
}

glm::vec3 deck(float u, float v) {
    // Weathered boards running along u, each its own shade.
    int board = int(v * 8);
    float grain = fractalNoise(u * 0.25f, v * 4.0f, 4, 107);
    // The shade depends on the board's number alone, so it stays the same along its whole length.
    float tone = random01(board, 0, 109) * 0.15f;
    glm::vec3 c = glm::vec3(0.52f, 0.42f, 0.30f) * (0.8f + grain * 0.35f) - tone;
    if (gridDistance(v, 8) < 0.01f) c *= 0.45f;
    return c;
}

glm::vec3 brick(float u, float v) {
    // Red bricks, eight courses a texture, every other course shifted by half a brick.
    int row = int(v * 8);
    // A brick is a quarter of the texture wide, so 0.125 is half of one.
    float shifted = u + (row % 2 ? 0.125f : 0.0f);
    bool mortar = gridDistance(v, 8) < 0.012f || gridDistance(shifted, 4) < 0.01f;
    float n = fractalNoise(u, v, 8, 113);
    float tone = random01(int(shifted * 4), row, 127) * 0.14f;
    if (mortar) return glm::vec3(0.62f, 0.58f, 0.52f) + (n - 0.5f) * 0.08f;
    return glm::vec3(0.62f, 0.30f, 0.22f) + (n - 0.5f) * 0.12f - tone;
}

glm::vec3 timber(float u, float v) {
    // Upright planks with grain and nail heads.
    int plank = int(u * 6);
    // The grain of the crate turned by a quarter: stretched along v, for planks that stand
    // upright.
    float grain = fractalNoise(u * 4.0f, v * 0.25f, 4, 131);
    float tone = random01(plank, 1, 137) * 0.12f;
    glm::vec3 c = glm::vec3(0.50f, 0.36f, 0.22f) * (0.78f + grain * 0.4f) - tone;
    if (gridDistance(u, 6) < 0.012f) c *= 0.4f;
    glm::vec2 inPlank = glm::fract(glm::vec2(u * 6, v * 2));
    for (float b : {0.1f, 0.9f})
        if (glm::length((inPlank - glm::vec2(0.5f, b)) * glm::vec2(1, 3)) < 0.09f)
            c = glm::vec3(0.25f);
    return c;
}

glm::vec3 corrugated(float u, float v) {
    // Ribbed sheet metal, painted and streaked with rust.
    float rib = 0.5f + 0.5f * std::sin(u * 16 * 6.2831853f);
    float rust = fractalNoise(u, v, 8, 139);
    glm::vec3 paint = glm::vec3(0.46f, 0.54f, 0.50f) * (0.7f + rib * 0.45f);
    glm::vec3 rusty = glm::vec3(0.48f, 0.28f, 0.15f) * (0.75f + rib * 0.3f);
    return glm::mix(paint, rusty, glm::smoothstep(0.55f, 0.75f, rust));
}

glm::vec3 stucco(float u, float v) {
    // Rough pale plaster with cracks and a darker band of dirt near its foot.
    float n = fractalNoise(u, v, 16, 149);
    // A crack follows the line where the noise passes its middle value; the narrow threshold keeps
    // it thin.
    float crack = std::abs(fractalNoise(u, v, 4, 151) - 0.5f) < 0.008f ? -0.2f : 0.0f;
    float dirt = v < 0.15f ? (0.15f - v) * 1.2f : 0.0f;
    return glm::vec3(0.86f, 0.80f, 0.68f) + (n - 0.5f) * 0.14f + crack - dirt;
}

template <typename Paint>
TextureImage paintTexture(int size, Paint paint) {
    // Calls the painter once at each pixel's centre. The first row has the smallest v, and every
    // pixel is fully opaque.
    TextureImage out;
    out.size = size;
    out.rgba.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // Painters may leave 0 to 1, such as hazard yellow at 0.98 * 1.1 = 1.078, and
            // unclamped that would not fit into a byte.
            glm::vec3 c = glm::clamp(paint(u, v), 0.0f, 1.0f);
            std::uint8_t* p = &out.rgba[(std::size_t(y) * size + x) * 4];
            p[0] = std::uint8_t(std::lround(c.r * 255));
            p[1] = std::uint8_t(std::lround(c.g * 255));
            p[2] = std::uint8_t(std::lround(c.b * 255));
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace

TextureImage makeSurfaceTexture(Surface surface, int size) {
    return paintTexture(size, [surface](float u, float v) {
        switch (surface) {
            case Surface::Floor:
                return concrete(u, v);
            case Surface::Wall:
                return wallBlocks(u, v);
            case Surface::Crate:
                return crate(u, v);
            case Surface::Metal:
                return metal(u, v);
            case Surface::Hazard:
                return hazard(u, v);
            case Surface::Plain:
                break;
        }
        // Plain is white, so the vertex colour it is multiplied by comes out unchanged.
        return glm::vec3(1.0f);
    });
}

TextureImage makeGroundTexture(Ground ground, int size) {
    return paintTexture(size, [ground](float u, float v) {
        switch (ground) {
            case Ground::Concrete:
                break;
            case Ground::Sand:
                return sand(u, v);
            case Ground::Grass:
                return grass(u, v);
            case Ground::Asphalt:
                return asphalt(u, v);
            case Ground::Tiles:
                return tiles(u, v);
            case Ground::Deck:
                return deck(u, v);
        }
        // Concrete takes this path, as does any value the switch does not name.
        return concrete(u, v);
    });
}

TextureImage makeFacadeTexture(Facade facade, int size) {
    return paintTexture(size, [facade](float u, float v) {
        switch (facade) {
            case Facade::Blocks:
                break;
            case Facade::Brick:
                return brick(u, v);
            case Facade::Timber:
                return timber(u, v);
            case Facade::Corrugated:
                return corrugated(u, v);
            case Facade::Stucco:
                return stucco(u, v);
        }
        // Blocks takes this path, as does any value the switch does not name.
        return wallBlocks(u, v);
    });
}

}  // namespace frontend
