/*
 * Chooses a level's sky, light, haze, ground, walls and tints from its number and its weather
 * name. `LevelLook::of` looks up the level's row, takes the preset for its time of day, adds the
 * row's materials and lets the weather replace the haze. The sky is blended towards the haze last,
 * since it needs the final colour and density.
 */
#include "frontend/render/level_look.h"

#include <array>
#include <cmath>

namespace frontend {

namespace {

// The sky, light and light haze of a time of day; noon is the plain daylight look.
LevelLook dayTime(DayTime t) {
    LevelLook l;
    // Each case but noon sets the same eight fields: two sky colours, sun colour, ambient, sky
    // light, sun direction, haze colour and haze density. Ground, facade and tints are left for
    // `LevelLook::of` to fill. A new time of day without a case here would silently look like
    // noon.
    switch (t) {
        case DayTime::Noon:
            break;
        case DayTime::Morning:
            l.skyTop = {0.45f, 0.62f, 0.85f}, l.skyHorizon = {0.96f, 0.80f, 0.60f};
            l.sunColor = {0.95f, 0.76f, 0.52f}, l.ambient = {0.30f, 0.28f, 0.29f};
            // The sun directions have a negative y in each preset set here and are only roughly
            // unit length; this one is about 0.97 long.
            l.skyLight = {0.10f, 0.11f, 0.15f}, l.sunDirection = {0.8f, -0.45f, 0.3f};
            l.hazeColor = {0.92f, 0.82f, 0.70f}, l.hazeDensity = 0.008f;
            break;
        case DayTime::Afternoon:
            l.skyTop = {0.18f, 0.40f, 0.80f}, l.skyHorizon = {0.64f, 0.78f, 0.93f};
            l.sunColor = {0.98f, 0.90f, 0.70f}, l.ambient = {0.28f, 0.29f, 0.31f};
            l.skyLight = {0.10f, 0.12f, 0.18f}, l.sunDirection = {-0.3f, -0.8f, -0.5f};
            l.hazeColor = {0.70f, 0.80f, 0.92f}, l.hazeDensity = 0.004f;
            break;
        case DayTime::Overcast:
            l.skyTop = {0.52f, 0.54f, 0.57f}, l.skyHorizon = {0.74f, 0.75f, 0.76f};
            l.sunColor = {0.28f, 0.28f, 0.29f}, l.ambient = {0.46f, 0.47f, 0.49f};
            l.skyLight = {0.14f, 0.14f, 0.15f}, l.sunDirection = {0.0f, -1.0f, 0.1f};
            l.hazeColor = {0.72f, 0.73f, 0.74f}, l.hazeDensity = 0.012f;
            break;
        case DayTime::Dusk:
            l.skyTop = {0.16f, 0.13f, 0.36f}, l.skyHorizon = {0.98f, 0.48f, 0.20f};
            l.sunColor = {0.95f, 0.48f, 0.22f}, l.ambient = {0.21f, 0.16f, 0.24f};
            l.skyLight = {0.10f, 0.07f, 0.14f}, l.sunDirection = {-0.85f, -0.25f, 0.45f};
            l.hazeColor = {0.72f, 0.40f, 0.30f}, l.hazeDensity = 0.015f;
            break;
        case DayTime::Night:
            l.skyTop = {0.01f, 0.02f, 0.06f}, l.skyHorizon = {0.06f, 0.09f, 0.18f};
            l.sunColor = {0.20f, 0.26f, 0.42f}, l.ambient = {0.08f, 0.09f, 0.14f};
            l.skyLight = {0.04f, 0.05f, 0.09f}, l.sunDirection = {0.3f, -0.7f, -0.6f};
            l.hazeColor = {0.05f, 0.07f, 0.12f}, l.hazeDensity = 0.03f;
            break;
    }
    return l;
}

// The table fills these fields by position. Swapping two of the tints would still compile but
// would recolour the levels, so the field order and the rows must change together.
struct Row {
    DayTime time;
    Ground ground;
    Facade facade;
    glm::vec3 floorTint, wallTint, metalTint;
};

constexpr glm::vec3 kWhite{1.0f};

// One row a level, in the level file's order. Neighbours differ in time of day, ground or
// walls, and each block has its own mood: the first block's daylight, the second's harbours
// and warehouses, the third's desert and ruins.
const std::array<Row, 30> kRows = {{
    {DayTime::Noon, Ground::Concrete, Facade::Blocks, kWhite, kWhite, kWhite},
    {DayTime::Morning,
     Ground::Asphalt,
     Facade::Corrugated,
     kWhite,
     {0.75f, 0.85f, 0.95f},
     {0.9f, 0.5f, 0.4f}},
    {DayTime::Afternoon, Ground::Grass, Facade::Brick, kWhite, kWhite, {0.5f, 0.8f, 0.5f}},
    {DayTime::Afternoon,
     Ground::Sand,
     Facade::Stucco,
     kWhite,
     {1.0f, 0.9f, 0.75f},
     {1.0f, 0.8f, 0.5f}},
    {DayTime::Overcast,
     Ground::Concrete,
     Facade::Corrugated,
     kWhite,
     {0.85f, 0.95f, 0.85f},
     kWhite},
    {DayTime::Morning,
     Ground::Sand,
     Facade::Blocks,
     {0.85f, 0.85f, 0.9f},
     {0.9f, 0.85f, 0.8f},
     kWhite},
    {DayTime::Afternoon,
     Ground::Asphalt,
     Facade::Stucco,
     kWhite,
     {0.95f, 0.95f, 0.8f},
     {0.6f, 0.7f, 1.0f}},
    {DayTime::Overcast,
     Ground::Asphalt,
     Facade::Corrugated,
     kWhite,
     {0.9f, 0.7f, 0.55f},
     {0.5f, 0.6f, 1.0f}},
    {DayTime::Morning, Ground::Grass, Facade::Timber, kWhite, kWhite, {0.6f, 0.75f, 0.5f}},
    {DayTime::Dusk,
     Ground::Concrete,
     Facade::Corrugated,
     {0.95f, 0.9f, 0.85f},
     kWhite,
     {1.0f, 0.55f, 0.35f}},
    {DayTime::Night, Ground::Asphalt, Facade::Brick, kWhite, kWhite, kWhite},
    {DayTime::Overcast, Ground::Deck, Facade::Timber, kWhite, kWhite, {0.5f, 0.6f, 0.9f}},
    {DayTime::Morning, Ground::Deck, Facade::Corrugated, kWhite, {0.7f, 0.8f, 0.9f}, kWhite},
    {DayTime::Afternoon,
     Ground::Grass,
     Facade::Timber,
     {0.8f, 0.85f, 0.7f},
     kWhite,
     {0.6f, 0.7f, 0.5f}},
    {DayTime::Noon, Ground::Grass, Facade::Blocks, kWhite, {0.85f, 0.9f, 0.85f}, kWhite},
    {DayTime::Dusk,
     Ground::Concrete,
     Facade::Brick,
     {0.85f, 0.85f, 0.85f},
     kWhite,
     {0.9f, 0.6f, 0.4f}},
    {DayTime::Morning, Ground::Grass, Facade::Stucco, kWhite, {0.9f, 0.95f, 1.0f}, kWhite},
    {DayTime::Dusk,
     Ground::Asphalt,
     Facade::Corrugated,
     kWhite,
     {0.8f, 0.7f, 0.6f},
     {0.7f, 0.7f, 0.7f}},
    {DayTime::Night, Ground::Tiles, Facade::Blocks, kWhite, kWhite, {0.6f, 0.8f, 0.6f}},
    {DayTime::Dusk, Ground::Concrete, Facade::Stucco, kWhite, {1.0f, 0.85f, 0.8f}, kWhite},
    {DayTime::Afternoon,
     Ground::Sand,
     Facade::Stucco,
     kWhite,
     {1.0f, 0.92f, 0.78f},
     {0.85f, 0.75f, 0.55f}},
    {DayTime::Afternoon,
     Ground::Sand,
     Facade::Stucco,
     {1.0f, 0.9f, 0.8f},
     {1.0f, 0.9f, 0.75f},
     kWhite},
    {DayTime::Dusk,
     Ground::Sand,
     Facade::Blocks,
     {1.0f, 0.72f, 0.55f},
     {1.0f, 0.7f, 0.55f},
     kWhite},
    {DayTime::Afternoon,
     Ground::Sand,
     Facade::Corrugated,
     {0.7f, 0.65f, 0.6f},
     kWhite,
     {0.45f, 0.45f, 0.45f}},
    {DayTime::Morning,
     Ground::Asphalt,
     Facade::Corrugated,
     kWhite,
     {0.8f, 0.85f, 0.75f},
     {0.9f, 0.9f, 0.6f}},
    {DayTime::Overcast,
     Ground::Deck,
     Facade::Corrugated,
     {0.8f, 0.8f, 0.85f},
     {0.9f, 0.6f, 0.45f},
     {0.8f, 0.45f, 0.35f}},
    {DayTime::Dusk,
     Ground::Tiles,
     Facade::Brick,
     {0.9f, 0.85f, 0.8f},
     {0.85f, 0.8f, 0.75f},
     kWhite},
    {DayTime::Night,
     Ground::Concrete,
     Facade::Blocks,
     kWhite,
     {0.8f, 0.9f, 0.75f},
     {0.55f, 0.65f, 0.45f}},
    {DayTime::Overcast,
     Ground::Concrete,
     Facade::Corrugated,
     {0.9f, 0.9f, 0.95f},
     kWhite,
     {0.9f, 0.9f, 0.95f}},
    {DayTime::Morning,
     Ground::Tiles,
     Facade::Timber,
     kWhite,
     {0.9f, 0.8f, 0.75f},
     {0.8f, 0.5f, 0.4f}},
}};

}  // namespace

// Levels count from 1, so level 1 reads row 0 and level 30 the last one. Any other number returns
// the default look at once: its weather is ignored and its sky is not blended with haze.
LevelLook LevelLook::of(int level, std::string_view weather) {
    if (level < 1 || level > int(kRows.size())) return {};
    const Row& row = kRows[std::size_t(level - 1)];
    // Dark weather overrides the row's time of day with night, while the ground, facade and tints
    // below still come from the row. A level set at noon thus keeps its own materials under a
    // night sky.
    LevelLook l = dayTime(weather == "dark" ? DayTime::Night : row.time);
    l.ground = row.ground, l.facade = row.facade;
    l.floorTint = row.floorTint, l.wallTint = row.wallTint, l.metalTint = row.metalTint;
    // The weather thickens the air about as far as it cuts an enemy's sight; the sky behind it
    // takes its colour.
    struct Air {
        // A view of a string literal, so the table can be `constexpr` and compares directly with
        // `weather`. The match is exact, including case.
        std::string_view name;
        glm::vec3 color;
        float density;
    };
    constexpr Air kAir[] = {{"fog", {0.68f, 0.70f, 0.72f}, 0.08f},
                            {"mist", {0.78f, 0.80f, 0.82f}, 0.06f},
                            {"smoke", {0.42f, 0.38f, 0.34f}, 0.10f},
                            {"dark", {0.03f, 0.04f, 0.08f}, 0.10f},
                            {"sandstorm", {0.80f, 0.62f, 0.38f}, 0.12f}};
    // A match replaces the preset's haze instead of adding to it: fog on a night level gives a
    // density of 0.08, not 0.03 + 0.08. An empty or unlisted name matches nothing and keeps the
    // haze of the time of day. Dark weather is handled twice, with the night preset above and its
    // denser haze here.
    for (const Air& a : kAir)
        if (a.name == weather) l.hazeColor = a.color, l.hazeDensity = a.density;
    // Seen about forty units away, where the sky seems to begin.
    const float skyHaze = 1 - std::exp(-l.hazeDensity * 40);
    // `skyHaze` is the share of haze in the sky, from 0 with no density towards 1 as it grows. The
    // morning's 0.008 gives 1 - exp(-0.32), about 0.27, so the red of its sky top moves from 0.45
    // towards 0.92 and ends near 0.58. Fog's 0.08 gives about 0.96, which all but hides the sky's
    // own colour. This has to come after the weather loop, or the sky would blend towards a haze
    // the level does not have.
    l.skyTop = glm::mix(l.skyTop, l.hazeColor, skyHaze);
    // The horizon takes the same share as the top, so in thick weather the two nearly meet in one
    // colour and the gradient fades.
    l.skyHorizon = glm::mix(l.skyHorizon, l.hazeColor, skyHaze);
    return l;
}

}  // namespace frontend
