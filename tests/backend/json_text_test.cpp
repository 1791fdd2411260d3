// The hand-written JSON of the access log: the same text the JSON library writes, whatever the
// bytes, so a log reader sees one format.
#include "backend/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace backend_test {
namespace {

std::string byLibrary(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, StringsAreWrittenAsTheJsonLibraryWritesThem) {
    const std::string cases[] = {
        "",
        "/gameapi/orderList",
        "quote \" backslash \\ slash /",
        std::string("controls \b\f\n\r\t \x01\x1f \x7f and a nul \0 inside", 38),
        "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x8E\xAE",  // two-, three- and four-byte characters
        "\xff\xfe lone bytes",
        "\x80 a continuation without a lead",
        "\xC0\xAF an overlong slash",
        "\xED\xA0\x80 a surrogate",
        "\xF4\x90\x80\x80 past U+10FFFF",
        "\xE2\x82 cut short, then text",
        "\xF0\x9F\x8E",  // cut short at the end
        "\xE2\x82\xE2\x82\xAC a broken one before a whole one",
    };
    for (const std::string& text : cases) {
        std::string out;
        gameserver::appendJsonString(out, text);
        EXPECT_EQ(out, byLibrary(text)) << testing::PrintToString(text);
    }
}

TEST(JsonText, NumbersAreWrittenWhole) {
    for (int64_t n : {int64_t{0}, int64_t{-7}, int64_t{212}, INT64_MIN, INT64_MAX}) {
        std::string out;
        gameserver::appendJsonNumber(out, n);
        EXPECT_EQ(out, nlohmann::json(n).dump());
    }
}

}  // namespace
}  // namespace backend_test
