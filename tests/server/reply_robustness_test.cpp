// Replies of any shape or encoding: reading them fails only with ReplyError, and the client hands
// every body on as UTF-8 with the session ids kept out of the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "client_fixture.h"
#include "server/reply_fields.h"

namespace {

using nlohmann::ordered_json;

// Stands for a session id; the documents hold it nowhere else.
constexpr std::string_view kSecret = "S3CR3T";

// Documents from a fixed seed, so that a failure reproduces.
class Documents {
  public:
    explicit Documents(unsigned seed) : rng_(seed) {}

    // An object whose "sessionId" members, at any depth and inside strings that hold JSON text
    // too, carry the secret; `withSecrets` false leaves them out.
    std::string object(bool withSecrets, int depth = 0) {
        std::string s = "{" + space();
        const int members = pick(4);
        for (int i = 0; i < members; ++i) {
            if (i) s += "," + space();
            if (withSecrets && pick(3) == 0) {
                s += "\"sessionId\"" + space() + ":" + space() + secretValue(depth);
            } else {
                static const char* const names[] = {"\"code\"",    "\"msg\"",        "\"data\"",
                                                    "\"payLink\"", "\"sessionIds\"", "\"orderNo\""};
                s += std::string(names[pick(6)]) + space() + ":" + space() +
                     value(withSecrets, depth + 1);
            }
        }
        return s + space() + "}";
    }

    // `text` with a few bytes dropped, inserted or cut off.
    std::string mutated(std::string text) {
        for (int n = pick(4); n > 0 && !text.empty(); --n) {
            const size_t at = pick(static_cast<int>(text.size()));
            switch (pick(4)) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, 1, static_cast<char>(pick(256)));
                    break;
                case 2:
                    text.resize(at);
                    break;
                default:
                    text.insert(at, 1, "{}[]\",:\\"[pick(8)]);
                    break;
            }
        }
        return text;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  private:
    std::string space() {
        static const char* const spaces[] = {"", " ", "\n", "\t ", "\r\n"};
        return spaces[pick(5)];
    }
    std::string secretValue(int depth) {
        const std::string secret = "\"" + std::string(kSecret) + "\"";
        switch (depth < 3 ? pick(3) : 0) {
            case 1:
                return "{\"k\":" + secret + "}";
            case 2:
                return "[" + secret + "," + value(true, depth + 1) + "]";
            default:
                return secret;
        }
    }
    std::string value(bool withSecrets, int depth) {
        if (depth > 4) return "\"x\"";
        switch (pick(8)) {
            case 0:
                return "\"sessionId\"";
            case 1:
                return std::to_string(pick(1000) - 500);
            case 2:
                return "\"200\"";
            case 3:
                return object(withSecrets, depth);
            case 4:
                return "[" + value(withSecrets, depth + 1) + "]";
            case 5:
                return ordered_json(object(withSecrets, depth)).dump();  // JSON in a string
            case 6:
                return "\"\\u00e9\\\"\\\\\"";
            default:
                return "null";
        }
    }

    std::mt19937 rng_;
};

// Every way the game reads a reply, on every member it reads.
int readAll(const ReplyFields& fields, int depth = 0) {
    int read = 0;
    for (const char* name :
         {"code", "msg", "data", "sessionId", "payLink", "orderNo", "payId", "paymentStatus"}) {
        auto attempt = [&](auto&& step) {
            try {
                step();
                ++read;
            } catch (const ReplyError&) {
            }
        };
        attempt([&] { (void)fields.text(name); });
        attempt([&] { (void)fields.integer(name); });
        if (depth < 3) {
            attempt([&] { read += readAll(fields.object(name), depth + 1); });
            attempt([&] {
                for (const ReplyFields& element : fields.array(name))
                    read += readAll(element, depth + 1);
            });
        }
    }
    return read;
}

bool isUtf8(const std::string& text) {
    try {
        (void)ordered_json(text).dump();  // strict: throws on ill-formed UTF-8
        return true;
    } catch (const ordered_json::exception&) {
        return false;
    }
}

}  // namespace

TEST(ReplyRobustness, AnyTextIsReadOrRefusedWithAReplyError) {
    Documents docs(20261223);
    int objects = 0, refused = 0, membersRead = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string text = docs.mutated(docs.object(docs.pick(2) == 0));
        try {
            membersRead += readAll(ReplyFields::parse(text));
            ++objects;
        } catch (const ReplyError&) {
            ++refused;
        }
    }
    // Both outcomes, and real reads, came up often enough for the run to mean something.
    EXPECT_GT(objects, 500);
    EXPECT_GT(refused, 500);
    EXPECT_GT(membersRead, 5000);
    EXPECT_THROW(ReplyFields::parse(std::string(100000, '[')), ReplyError);
}

class ReplyBodies : public ClientTest {};

TEST_F(ReplyBodies, ReachTheCallbackAsUtf8WithSessionIdsMaskedInTheLog) {
    Documents docs(7);
    for (int i = 0; i < 60; ++i) {
        // Well-formed objects carrying session ids, or broken text and raw bytes without them.
        const bool intact = i % 2 == 0;
        std::string body = intact ? docs.object(true) : docs.mutated(docs.object(false));
        if (i % 10 == 1)
            for (int k = docs.pick(40); k > 0; --k) body += static_cast<char>(docs.pick(256));
        SCOPED_TRACE(body);
        log.clear();
        shared().respondWith(200, body);
        Outcome outcome;
        HttpClient::Ins().Post(url("/any"), nullptr, outcome.callback());
        finish(outcome);
        EXPECT_TRUE(outcome.ok);
        EXPECT_TRUE(isUtf8(outcome.text));
        if (intact) {
            EXPECT_EQ(outcome.text, body);  // the callers get it unchanged
        }
        EXPECT_TRUE(log.contains("HTTP 响应: "));
        for (const auto& line : log.lines) {
            EXPECT_TRUE(isUtf8(line.text));
            EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
        }
    }
}
