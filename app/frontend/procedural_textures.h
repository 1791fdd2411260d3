#pragma once
// The level's surface textures, made in code: concrete floor, concrete wall blocks, wooden
// crates, riveted metal, yellow and black hazard stripes, and plain white (tinted by the vertex
// colour). All are square, tile seamlessly and come out the same on every run.
#include <cstdint>
#include <vector>

#include "frontend/first_person_scene.h"

namespace frontend {

struct TextureImage {
    int size = 0;                    // width and height, pixels
    std::vector<std::uint8_t> rgba;  // rows from the top
};

constexpr int kTextureSize = 128;
// One layer per surface, in the order of Surface.
constexpr int kSurfaceCount = 6;

TextureImage makeSurfaceTexture(Surface surface, int size = kTextureSize);

}  // namespace frontend
