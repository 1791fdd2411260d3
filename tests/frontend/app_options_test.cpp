// The command line's --safe-area: four pixel counts, or a message that says what it wants.
#include "app_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(AppOptions, SafeAreaTakesFourPixelCountsOfZeroOrMore) {
    struct Case {
        const char* value;
        std::optional<frontend::SafeArea> insets;  // none: refused
    };
    // A fraction such as 1.5 is accepted. Refused are three or five fields, a negative, letters,
    // an empty field between commas and an empty value.
    const Case cases[] = {
        {"44,0,0,21", frontend::SafeArea{44, 0, 0, 21}},
        {"0,0,0,0", frontend::SafeArea{}},
        {"1.5,2,3,4", frontend::SafeArea{1.5f, 2, 3, 4}},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"-1,0,0,0", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"1,,3,4", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Fresh for each row, so a message left by one refusal cannot pass for the next one's.
        std::string error;
        const std::optional<AppOptions> o = AppOptions::parse({"--safe-area", c.value}, error);
        if (c.insets) {
            // Ends the test on a refusal, since the next line reads through the optional.
            ASSERT_TRUE(o.has_value()) << error;
            EXPECT_EQ(o->safeArea, *c.insets);
        } else {
            EXPECT_FALSE(o.has_value());
            EXPECT_EQ(error,
                      "--safe-area needs four pixel counts of 0 or more: LEFT,RIGHT,TOP,BOTTOM");
        }
    }
    std::string error;
    // Leaving the option out gives the same insets as 0,0,0,0.
    EXPECT_EQ(AppOptions::parse({}, error)->safeArea, frontend::SafeArea{});
}

}  // namespace
