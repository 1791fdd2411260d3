/*
 * Checks which JSON spellings of paid_status the settings loader takes as an integer. Each case
 * goes into a temporary file, is loaded, and is judged twice: by the resulting field and by the
 * list of problems the loader fills.
 */
#include "platform/services/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The name depends on the process id alone, so two of these alive together would share one file.
// The loop below keeps one at a time.
struct SettingsFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("settings-test-" + std::to_string(getpid()) + ".json");
    // The unnamed stream closes at the end of this statement, so the text is on disk before load
    // reads it.
    explicit SettingsFile(const std::string& text) { std::ofstream(path) << text; }
    ~SettingsFile() { std::filesystem::remove(path); }
};

bool names(const std::vector<std::string>& problems, const std::string& fragment) {
    for (const auto& p : problems)
        if (p.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(SettingsFile, PaidStatusIsTakenOnlyAsTheIntegerItIs) {
    struct Case {
        const char* value;
        bool taken;
        int expected;  // paid_status after the load
    };
    // Refused rows expect 1, what the field holds when the entry is not taken.
    const Case cases[] = {
        {"7", true, 7},
        {"-2147483648", true, -2147483648},
        {"2147483647", true, 2147483647},
        // Outside an int the value would wrap into another status (2^32 + 1 into 1).
        {"4294967297", false, 1},
        {"2147483648", false, 1},
        {"-2147483649", false, 1},
        {"18446744073709551615", false, 1},
        {"1.0", false, 1},
        {"\"1\"", false, 1},
    };
    for (const Case& c : cases) {
        SettingsFile file(std::string(R"({"paid_status": )") + c.value + "}");
        std::vector<std::string> problems;
        const engine::Settings s = engine::Settings::load(file.path, problems);
        EXPECT_EQ(s.paid_status, c.expected) << c.value;
        EXPECT_EQ(names(problems, "\"paid_status\" must be an integer"), !c.taken) << c.value;
    }
}
