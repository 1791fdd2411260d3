// The game server's replies: every accessor on the members the game reads, nested objects and
// arrays read the same way, and the order list reply crediting coins in the save store. A reply
// the game cannot read must end in ReplyError; anything else escaping is a fault.
#include "server/reply_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "economy/coin_orders.h"
#include "platform/engine/log.h"
#include "server/http_client.h"

namespace {

// The member names of every reply the game handles.
constexpr std::string_view kNames[] = {"code",    "msg",      "data",       "sessionId",
                                       "payLink", "orderNo",  "payId",      "paymentStatus",
                                       "amount",  "itemName", "payChannel", "createdAt"};
constexpr int kMaxNesting = 3;

template <class Read>
void attempt(Read read) {
    try {
        read();
    } catch (const ReplyError&) {
    }
}

void readEveryWay(const ReplyFields& fields, int nesting) {
    for (std::string_view name : kNames) {
        attempt([&] { fields.text(name); });
        attempt([&] { fields.optionalText(name); });
        attempt([&] { fields.integer(name); });
        if (nesting >= kMaxNesting) continue;
        attempt([&] { readEveryWay(fields.object(name), nesting + 1); });
        attempt([&] {
            for (const ReplyFields& element : fields.array(name))
                readEveryWay(element, nesting + 1);
        });
        attempt([&] {
            for (const std::string& element : fields.arrayTexts(name))
                attempt([&] { readEveryWay(ReplyFields::parse(element), nesting + 1); });
        });
    }
}

// Near the top of the balance, so that credits also meet the saturation at the largest int.
constexpr std::int32_t kStartBalance = 2'147'000'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    attempt([&] { readEveryWay(ReplyFields::parse(text), 0); });

    SaveStore::resetInMemory();
    SaveStore::setInt(save_keys::kScore, kStartBalance);
    {
        engine::LogCapture log;
        const ServerReply reply(200, text, "");
        coin_orders::onOrderList(&reply, true);
    }
    // Listed orders only ever add coins.
    if (SaveStore::getInt(save_keys::kScore) < kStartBalance) std::abort();
    return 0;
}
