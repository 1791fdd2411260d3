#pragma once
// A headless world with test services, stepped at 60 frames a second.
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

struct HeadlessWorld {
    HeadlessWorld() { engine::Log::setEcho(false); }
    engine::World world;
    engine::LogCapture log;
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
};

// Records the steps it sees, in order, into a shared journal.
struct Journal {
    std::vector<std::string> entries;
    void add(const std::string& e) { entries.push_back(e); }
    bool has(const std::string& e) const {
        for (auto& x : entries)
            if (x == e) return true;
        return false;
    }
    int count(const std::string& e) const {
        int n = 0;
        for (auto& x : entries) n += x == e;
        return n;
    }
};
