#pragma once
// The level's surface textures, made in code: concrete floor, concrete wall blocks, wooden
// crates, riveted metal, yellow and black hazard stripes, and plain white (tinted by the vertex
// colour), and the other grounds and walls a level can have. All are square, tile seamlessly and
// come out the same on every run.
#include <cstdint>
#include <vector>

#include "frontend/render/first_person_scene.h"
#include "frontend/render/level_look.h"

namespace frontend {

struct TextureImage {
    int size = 0;                    // width and height, pixels
    std::vector<std::uint8_t> rgba;  // rows from the top
};

constexpr int kTextureSize = 128;
// One layer per surface, in the order of Surface.
constexpr int kSurfaceCount = 6;

// After them each ground, then each facade.
constexpr int kTextureLayers = kSurfaceCount + kGroundCount + kFacadeCount;
constexpr int groundLayer(Ground g) { return kSurfaceCount + int(g); }
constexpr int facadeLayer(Facade f) { return kSurfaceCount + kGroundCount + int(f); }

TextureImage makeSurfaceTexture(Surface surface, int size = kTextureSize);
TextureImage makeGroundTexture(Ground ground, int size = kTextureSize);
TextureImage makeFacadeTexture(Facade facade, int size = kTextureSize);

}  // namespace frontend
