#pragma once
// The designer's quiet route through each level without a gun, as a player who knows the level
// walks it: to each point in turn, standing there its wait. weaponless_test.cpp walks them; the
// touch bot's general test leaves these levels to it.
#include <string>
#include <vector>

struct RouteStep {
    float x, z;
    double wait = 0;
};

struct QuietRoute {
    int level;
    std::vector<RouteStep> route;
    std::string name;
    // The straight dash loses too; where it does not yet, the touch bot's own test still plays
    // the level.
    bool dashLoses = true;
};

inline const std::vector<QuietRoute>& quietRoutes() {
    static const std::vector<QuietRoute> all = {
        // Up the east side of the terraces and along the north edge behind the store's guard;
        // then out of his sight in the corner while the charge burns.
        {6,
         {{23, -24},
          {25, -12},
          {9, 2},
          {9, 6},
          {22, 16},
          {22, 31},
          {-17, 31},
          {-20, 27},
          {-27, 32, 25}},
         "OldQuarry",
         false},
        // Up the aisle by the west wall, along the north one to the loading dock, and back west
        // out of the dock guards' reach while the charge burns.
        {16,
         {{-15, -2}, {-11, 2}, {-11, 33}, {8, 33}, {14, 31}, {-4, 33, 22}},
         "DarkWarehouse",
         false},
        // Past the sheds to the bridge, hidden by its trusses, then behind the store's long wall
        // to the charge's place, and away west out of the far bank's sight.
        {26,
         {{-13, -32},
          {-12, -22},
          {-6, -8},
          {1, -3},
          {1, 10},
          {-4, 14},
          {-10, 15},
          {-10, 33},
          {-14, 33},
          {-14, 28},
          {-24, 22, 22}},
         "IronBridge",
         false},
        // Along the walled pipe run, then behind the car's guards.
        {10, {{14, -27}, {29, -27}, {29, 33}, {-22, 33}, {-25, 31}}, "FuelFarm"},
        // Along the south edge, up the east back lane and along the north wall behind the guards.
        {20, {{-17, -28}, {20, -28}, {20, 38}, {-1, 38}, {-2, 37}}, "LastLight"},
    };
    return all;
}

// Whether the level is decided by its quiet route: the straight dash loses it.
inline bool hasQuietRoute(int level) {
    for (const QuietRoute& r : quietRoutes())
        if (r.level == level && r.dashLoses) return true;
    return false;
}
