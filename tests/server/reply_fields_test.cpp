/*
 * Feeds reply texts to ReplyFields::parse and checks what the readers give back: text,
 * optionalText and integer for a single member, object and array for a step into nested data. The
 * nested values are ReplyFields too, so the same readers work on them, and a string holding JSON
 * is parsed again on the way in. Input that cannot be read has to raise ReplyError, from parse or
 * from the reader that meets it.
 */
#include "server/reply_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// A string gives its content without quotes; other values give compact JSON with non-ASCII
// characters left as they are.
TEST(ReplyFields, MembersReadThroughTheirTextForm) {
    const auto r = ReplyFields::parse(
        R"({"s":"tëxt","n":-17,"f":1.5,"b":true,"o":{"k":"v","z":[1,"二"]},"a":[1,2],"nil":null})");
    EXPECT_EQ(r.text("s"), "tëxt");
    EXPECT_EQ(r.text("n"), "-17");
    EXPECT_EQ(r.text("f"), "1.5");
    EXPECT_EQ(r.text("b"), "true");
    EXPECT_EQ(r.text("o"), R"({"k":"v","z":[1,"二"]})");
    EXPECT_EQ(r.text("a"), "[1,2]");
    EXPECT_EQ(r.optionalText("nil"), std::nullopt);
    EXPECT_EQ(r.optionalText("s"), "tëxt");
}

// The number is read from the text form, so 200 and "200" agree while 200.0 is refused for its
// ".0". Spaces around the number and one sign are accepted, spaces between digits are not.
// 2147483647 is the largest int, so one more is refused, not wrapped.
TEST(ReplyFields, IntegersAreTheTextFormAsA32BitNumber) {
    struct Case {
        std::string json;
        std::optional<int> value;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {R"({"code":200})", 200},
        {R"({"code":"200"})", 200},
        {R"({"code":" -5 "})", -5},
        {R"({"code":"+7"})", 7},
        {R"({"code":2147483647})", 2147483647},
        {R"({"code":2147483648})", std::nullopt},
        {R"({"code":"+-7"})", std::nullopt},
        {R"({"code":200.0})", std::nullopt},
        {R"({"code":"20 0"})", std::nullopt},
        {R"({"code":""})", std::nullopt},
        {R"({"code":true})", std::nullopt},
        {R"({"code":null})", std::nullopt},
        {R"({"msg":"no code"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = ReplyFields::parse(c.json);
        if (c.value)
            EXPECT_EQ(r.integer("code"), *c.value);
        else
            EXPECT_THROW(r.integer("code"), ReplyError);
    }
}

TEST(ReplyFields, DataReadsTheSameAsAnObjectOrAsAStringHoldingIt) {
    for (const std::string json : {R"({"data":{"sessionId":"abc","payLink":null}})",
                                   R"({"data":"{\"sessionId\":\"abc\",\"payLink\":null}"})"}) {
        SCOPED_TRACE(json);
        // The value parse returns is a temporary that ends with this statement, so what object()
        // gives back has to stand on its own.
        const auto data = ReplyFields::parse(json).object("data");
        EXPECT_EQ(data.text("sessionId"), "abc");
        EXPECT_EQ(data.optionalText("payLink"), std::nullopt);
    }
}

TEST(ReplyFields, OrderListElementsAreObjectsOrStringsHoldingThem) {
    const auto orders =
        ReplyFields::parse(R"({"code":200,"data":[{"orderNo":"A1","payId":null,"paymentStatus":1},)"
                           R"("{\"orderNo\":77,\"payId\":\"p\",\"paymentStatus\":\"0\"}"]})")
            .array("data");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].text("orderNo"), "A1");
    EXPECT_EQ(orders[0].optionalText("payId"), std::nullopt);
    EXPECT_EQ(orders[0].integer("paymentStatus"), 1);
    EXPECT_EQ(orders[1].text("orderNo"), "77");
    EXPECT_EQ(orders[1].optionalText("payId"), "p");
    EXPECT_EQ(orders[1].integer("paymentStatus"), 0);
    // The array may also come inside a string, and an empty one gives an empty list, not an error.
    EXPECT_TRUE(ReplyFields::parse(R"({"data":"[]"})").array("data").empty());
}

TEST(ReplyFields, LongListsAreReadWhole) {
    std::string list = "[{}";
    // The list starts with one element, so the loop brings it to 80000. Element i is empty unless
    // i is a multiple of 1000, when it carries its own index: finding "A79000" at 79000 shows that
    // none before it was lost.
    for (int i = 1; i < 80000; ++i)
        list += i % 1000 ? ",{}" : R"(,{"orderNo":"A)" + std::to_string(i) + "\"}";
    list += "]";
    const auto orders = ReplyFields::parse(R"({"code":200,"data":)" + list + "}").array("data");
    ASSERT_EQ(orders.size(), 80000u);
    EXPECT_EQ(orders[1000].text("orderNo"), "A1000");
    EXPECT_EQ(orders[79000].text("orderNo"), "A79000");
    EXPECT_THROW(orders[1].text("orderNo"), ReplyError);
}

// Nesting is limited to 64 arrays and objects, the reply's own object included; brackets
// inside strings do not nest.
TEST(ReplyFields, NestingIsLimited) {
    auto nested = [](int levels) {  // arrays, the innermost holding a value
        return std::string(levels, '[') + "1" + std::string(levels, ']');
    };
    // Gives the message of the ReplyError, or an empty string when the read succeeds; another kind
    // of exception escapes and fails the test.
    auto refusal = [](const std::function<void()>& read) -> std::string {
        try {
            read();
            return "";
        } catch (const ReplyError& error) {
            return error.what();
        }
    };
    // 63 arrays inside the outer object make 64 levels, the deepest nesting accepted.
    EXPECT_EQ(refusal([&] { ReplyFields::parse("{\"a\":" + nested(63) + "}"); }), "");
    for (int levels : {65, 100, 100000}) {
        SCOPED_TRACE(levels);
        // The outer object takes one level: for 65, it holds 64 arrays.
        EXPECT_EQ(refusal([&] { ReplyFields::parse("{\"a\":" + nested(levels - 1) + "}"); }),
                  "reply nested too deeply");
        // Text forms read again count on their own.
        const std::string inString = "{\"data\":\"" + nested(levels) + "\"}";
        EXPECT_EQ(refusal([&] { ReplyFields::parse(inString); }), "");
        // Here the string is parsed in its turn, so its brackets now count, starting from zero.
        EXPECT_EQ(refusal([&] { ReplyFields::parse(inString).array("data"); }),
                  "reply nested too deeply");
    }
    // The text opens with an escaped quote and ends with an escaped backslash. Taking the first
    // for the end of the string would make 1000 brackets count as nesting; taking the closing
    // quote for an escaped one would leave the string open.
    const std::string brackets(1000, '[');
    EXPECT_EQ(ReplyFields::parse(R"({"a":"\")" + brackets + R"(\\"})").text("a"),
              "\"" + brackets + "\\");
}

TEST(ReplyFields, UnreadableRepliesRaiseAnErrorNamingTheProblem) {
    // The message need only occur somewhere in the error text.
    struct Case {
        std::string json;
        std::function<void(const ReplyFields&)> read;
        std::string message;
    };
    auto parseOnly = [](const ReplyFields&) {};
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::vector<Case> cases = {
        {"", parseOnly, "not JSON"},
        {"<html>502</html>", parseOnly, "not JSON"},
        {R"({"code":200)", parseOnly, "not JSON"},
        {"[1,2]", parseOnly, "not a JSON object"},
        {"null", parseOnly, "not a JSON object"},
        {"\"{}\"", parseOnly, "not a JSON object"},
        {R"({"a":)" + deep + "}", parseOnly, "nested too deeply"},
        {R"({"code":200})", [](const ReplyFields& r) { r.text("msg"); }, "\"msg\" is missing"},
        {R"({"msg":null})", [](const ReplyFields& r) { r.text("msg"); }, "\"msg\" is null"},
        {R"({"data":null})", [](const ReplyFields& r) { r.object("data"); }, "\"data\" is null"},
        {R"({"data":"not json"})", [](const ReplyFields& r) { r.object("data"); },
         "\"data\": reply is not JSON"},
        {R"({"data":[1]})", [](const ReplyFields& r) { r.object("data"); },
         "\"data\": reply is not a JSON object"},
        {R"({"data":{"a":1}})", [](const ReplyFields& r) { r.array("data"); },
         "\"data\" is not an array"},
        {R"({"data":[null]})", [](const ReplyFields& r) { r.array("data"); }, "null element"},
        {R"({"data":[5]})", [](const ReplyFields& r) { r.array("data"); },
         "element of reply member \"data\""},
        {R"({"data":{}})", [](const ReplyFields& r) { r.object("data").text("sessionId"); },
         "\"sessionId\" is missing"},
        {R"({"data":{"payId":1}})",
         [](const ReplyFields& r) { r.object("data").optionalText("x"); }, "\"x\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            c.read(ReplyFields::parse(c.json));
            // Reached only when neither parse nor read threw.
            ADD_FAILURE() << "no error";
        } catch (const ReplyError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
