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
};

inline const std::vector<QuietRoute>& quietRoutes() {
    static const std::vector<QuietRoute> all = {
        // Along the walled pipe run, then behind the car's guards.
        {10, {{14, -27}, {29, -27}, {29, 33}, {-22, 33}, {-25, 31}}, "FuelFarm"},
        // Along the south edge, up the east back lane and along the north wall behind the guards.
        {20, {{-17, -28}, {20, -28}, {20, 38}, {-1, 38}, {-2, 37}}, "LastLight"},
    };
    return all;
}

inline bool hasQuietRoute(int level) {
    for (const QuietRoute& r : quietRoutes())
        if (r.level == level) return true;
    return false;
}
