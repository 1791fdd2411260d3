// A reply that is not JSON is refused with where and how it went wrong, never with the text at
// that place: it may be part of a session id, and refusals go to the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "core/save_store.h"
#include "economy/coin_orders.h"
#include "server/reply_fields.h"

namespace {

// Stands for a session id; the letter Z is nowhere else in the replies.
const std::string kId = "ZZZZ-ZZZZ-ZZZZ";

struct Malformed {
    std::string reply;
    std::string refusal;  // the whole message
};

const std::vector<Malformed>& malformed() {
    static const std::vector<Malformed> cases = {
        {R"({"code":200,"data":{"sessionId":")" + kId, "reply is not JSON (ends early, byte 48)"},
        {R"({"sessionId":")" + kId + "\n\"}", "reply is not JSON (syntax error, byte 29)"},
        {R"({"sessionId":")" + kId + R"(\q"})", "reply is not JSON (syntax error, byte 30)"},
        {R"({"sessionId":)" + kId + "}", "reply is not JSON (syntax error, byte 14)"},
        {R"({"sessionId":")" + kId + R"(" "x":1})", "reply is not JSON (syntax error, byte 33)"},
        {R"({"sessionId":9)" + std::string(400, '9') + "}",
         "reply is not JSON (number out of range, byte 414)"},
    };
    return cases;
}

TEST(ReplyErrors, NameThePlaceAndTheKindButQuoteNothing) {
    for (const Malformed& c : malformed()) {
        SCOPED_TRACE(c.reply);
        try {
            ReplyFields::parse(c.reply);
            ADD_FAILURE() << "no error";
        } catch (const ReplyError& error) {
            EXPECT_EQ(error.what(), c.refusal);
        }
        // A text form read again is refused the same way.
        try {
            ReplyFields::parse(R"({"data":)" + nlohmann::json(c.reply).dump() + "}").object("data");
            ADD_FAILURE() << "no error";
        } catch (const ReplyError& error) {
            EXPECT_EQ(error.what(), "reply member \"data\": " + c.refusal);
        }
    }
}

class ReplyErrorLog : public ClientTest {};

// The order poll logs the refusal of its reply; no line of the exchange shows the id.
TEST_F(ReplyErrorLog, HoldsNoReplyText) {
    SaveStore::resetInMemory();
    for (const Malformed& c : malformed()) {
        SCOPED_TRACE(c.reply);
        log.clear();
        shared().respondWith(200, c.reply);
        coin_orders::poll();
        ASSERT_TRUE(tls_test::pumpUntil([&] { return log.containsError("order list reply"); }));
        EXPECT_TRUE(log.containsError("order list reply: " + c.refusal));
        for (const auto& line : log.lines)
            EXPECT_EQ(line.text.find('Z'), std::string::npos) << line.text;
    }
}

}  // namespace
