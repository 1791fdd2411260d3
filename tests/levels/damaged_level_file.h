#pragma once
// The shipped level file with one fault made in it, and the check that the reader refuses each
// such file with a message naming the file, the level and the field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "levels/level_catalog.h"

namespace level_file_test {

inline std::string shippedText() {
    std::ifstream in(LevelCatalog::defaultFile());
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Damage {
    std::function<void(nlohmann::json&)> damage;
    std::string message;  // a part of the refusal's message
};

// Each damage done to its own copy of the shipped file must be refused with its message.
inline void expectEachRefused(std::span<const Damage> cases) {
    const std::string shipped = shippedText();
    for (const Damage& c : cases) {
        nlohmann::json doc = nlohmann::json::parse(shipped);
        c.damage(doc);
        try {
            LevelCatalog::parse(doc.dump(), "assets/levels.json");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const LevelDataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_NE(what.find("assets/levels.json"), std::string::npos) << what;
        }
    }
}

}  // namespace level_file_test
