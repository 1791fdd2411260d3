#include "backend/server_config.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backend/database.h"

namespace gameserver {
namespace {

using Json = nlohmann::json;
// The fields are 64 bits wide, but many settings are held to the 32-bit range; -kMaxInt - 1 in the
// table is the lowest 32-bit value.
constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();

// Ties a JSON key to the member it fills, with both bounds inclusive. An integer setting missing
// from the table is refused as an unknown key, so a new field needs a row here.
struct IntegerKey {
    const char* name;
    int64_t ServerConfig::*field;
    int64_t min;
    int64_t max;
};

// The numeric settings with the values that make sense for each.
const IntegerKey kIntegerKeys[] = {
    {"session_expiry_seconds", &ServerConfig::session_expiry_seconds, 1, kMaxInt},
    {"throttle_window_seconds", &ServerConfig::throttle_window_seconds, 1, kMaxInt},
    {"throttle_account_failures", &ServerConfig::throttle_account_failures, 1, kMaxInt},
    {"throttle_account_total_failures", &ServerConfig::throttle_account_total_failures, 1, kMaxInt},
    {"throttle_address_failures", &ServerConfig::throttle_address_failures, 1, kMaxInt},
    {"body_limit_bytes", &ServerConfig::body_limit_bytes, 64, int64_t{64} * 1024 * 1024},
    {"idempotency_expiry_seconds", &ServerConfig::idempotency_expiry_seconds, 1, kMaxInt},
    {"idempotency_wait_ms", &ServerConfig::idempotency_wait_ms, 0, 60000},
    {"payment_status_unpaid", &ServerConfig::payment_status_unpaid, -kMaxInt - 1, kMaxInt},
    {"payment_status_paid", &ServerConfig::payment_status_paid, -kMaxInt - 1, kMaxInt},
    {"argon2_opslimit", &ServerConfig::argon2_opslimit, crypto_pwhash_OPSLIMIT_MIN, 64},
    {"argon2_memlimit", &ServerConfig::argon2_memlimit, crypto_pwhash_MEMLIMIT_MIN,
     int64_t{4} * 1024 * 1024 * 1024},
    {"hash_concurrency", &ServerConfig::hash_concurrency, 0, 1024},
    {"hash_queue_limit", &ServerConfig::hash_queue_limit, 1, 100000},
    {"hash_share_per_address", &ServerConfig::hash_share_per_address, 0, 100000},
    {"io_threads", &ServerConfig::io_threads, 0, 256},
    {"worker_threads", &ServerConfig::worker_threads, 0, 1024},
    {"work_queue_limit", &ServerConfig::work_queue_limit, 1, 1000000},
    {"keep_alive_seconds", &ServerConfig::keep_alive_seconds, 1, 3600},
    {"keep_alive_max_requests", &ServerConfig::keep_alive_max_requests, 1, kMaxInt},
    {"header_timeout_seconds", &ServerConfig::header_timeout_seconds, 1, 300},
    {"body_timeout_seconds", &ServerConfig::body_timeout_seconds, 1, 300},
    {"max_connections", &ServerConfig::max_connections, 1, 1000000},
    {"connections_per_address", &ServerConfig::connections_per_address, 1, 1000000},
    {"max_header_fields", &ServerConfig::max_header_fields, 8, 1000},
    {"max_header_bytes", &ServerConfig::max_header_bytes, 1024, int64_t{1024} * 1024},
    {"throttle_waiting_checks", &ServerConfig::throttle_waiting_checks, 0, 100000},
    {"register_window_seconds", &ServerConfig::register_window_seconds, 1, kMaxInt},
    {"register_address_limit", &ServerConfig::register_address_limit, 1, kMaxInt},
    {"open_orders_per_account", &ServerConfig::open_orders_per_account, 1, 100000},
    {"open_order_seconds", &ServerConfig::open_order_seconds, 1, kMaxInt},
    {"order_list_limit", &ServerConfig::order_list_limit, 1, 100000},
    {"order_release_seconds", &ServerConfig::order_release_seconds, 60, kMaxInt},
};

[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw std::invalid_argument("settings key \"" + key + "\" " + what);
}

std::string textValue(const std::string& key, const Json& value) {
    if (!value.is_string()) fail(key, "must be a text");
    return value.get<std::string>();
}

// Each pack is its price text, or {"price": text, "item": text} to name its orders.
void readPacks(const Json& value, ServerConfig& config) {
    constexpr std::size_t kMaxItemName = 64;
    if (!value.is_object()) fail("packs", "must be an object of pack id to price text");
    // The listed packs replace the defaults rather than add to them, and the names go too, so no
    // default name outlives its pack. An empty object leaves no pack to order.
    config.packs.clear();
    config.pack_names.clear();
    for (auto& [id, pack] : value.items()) {
        if (id.empty()) fail("packs", "has an empty pack id");
        const std::string key = "packs." + id;
        if (!pack.is_object()) {
            // The short form stores no name, so packName falls back to the id: "COIN_5000": "499"
            // is then named COIN_5000, not by the default "COIN 5000".
            config.packs[id] = textValue(key, pack);
            continue;
        }
        // A misspelled member is refused here; otherwise "itm" would be dropped silently and the
        // pack named by its id.
        for (auto& [member, v] : pack.items())
            if (member != "price" && member != "item") fail(key, "has unknown member " + member);
        if (!pack.contains("price")) fail(key, "needs a \"price\"");
        config.packs[id] = textValue(key + ".price", pack["price"]);
        if (pack.contains("item")) {
            std::string item = textValue(key + ".item", pack["item"]);
            // The size counts bytes, so a name in UTF-8 with non-ASCII letters may hold fewer than
            // 64 characters.
            if (item.empty() || item.size() > kMaxItemName)
                fail(key + ".item", "must be 1 to 64 bytes");
            config.pack_names[id] = item;
        }
    }
}

void readPublicUrl(const Json& value, ServerConfig& config) {
    std::string url = textValue("public_url", value);
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        fail("public_url", "must be an http or https address");
    config.public_url = url;
}

void readTrustedProxies(const Json& value, ServerConfig& config) {
    constexpr char kKey[] = "trusted_proxies";
    if (!value.is_array()) fail(kKey, "must be a list of addresses or ranges");
    std::vector<std::string> entries;
    for (const Json& entry : value) entries.push_back(textValue(kKey, entry));
    // The list is parsed as a whole, and its error is thrown again with the settings key in front,
    // like those of the other readers.
    try {
        config.trusted_proxies = TrustedProxies(entries);
    } catch (const std::invalid_argument& e) {
        fail(kKey, std::string("holds ") + e.what());
    }
}

}  // namespace

ServerConfig ServerConfig::fromJson(const Json& doc) {
    if (!doc.is_object()) throw std::invalid_argument("settings must be a JSON object");
    ServerConfig config;
    for (auto& [key, value] : doc.items()) {
        if (key == "packs") {
            readPacks(value, config);
            continue;
        }
        if (key == "public_url") {
            readPublicUrl(value, config);
            continue;
        }
        if (key == "database") {
            config.database = textValue(key, value);
            continue;
        }
        if (key == "trusted_proxies") {
            readTrustedProxies(value, config);
            continue;
        }
        if (key == "access_log") {
            config.access_log = textValue(key, value);
            continue;
        }
        if (key == "play_dir") {
            config.play_dir = textValue(key, value);
            continue;
        }
        const IntegerKey* match = nullptr;
        for (const IntegerKey& k : kIntegerKeys)
            if (key == k.name) match = &k;
        if (!match) throw std::invalid_argument("unknown settings key \"" + key + "\"");
        if (!value.is_number_integer()) fail(key, "must be an integer");
        int64_t n = value.get<int64_t>();
        if (n < match->min || n > match->max)
            fail(key, "must be between " + std::to_string(match->min) + " and " +
                          std::to_string(match->max));
        config.*(match->field) = n;
    }
    // With one database thread every request would wait behind the slowest.
    if (config.worker_threads == 1)
        fail("worker_threads", "must be 0 (chosen by the database) or between 2 and 1024");
    if (config.payment_status_paid == config.payment_status_unpaid)
        throw std::invalid_argument(
            "settings keys \"payment_status_paid\" and \"payment_status_unpaid\" must differ");
    return config;
}

ServerConfig ServerConfig::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read settings file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which is then reported
    // as std::invalid_argument like every other bad setting.
    Json doc = Json::parse(text.str(), nullptr, false);
    if (doc.is_discarded())
        throw std::invalid_argument("settings file " + file.string() + " is not valid JSON");
    try {
        return fromJson(doc);
    } catch (const std::invalid_argument& e) {
        // Puts the file in front of the message, as in: settings.json: settings key "io_threads"
        // must be between 0 and 256.
        throw std::invalid_argument(file.string() + ": " + e.what());
    }
}

unsigned ServerConfig::ioThreads() const {
    if (io_threads > 0) return static_cast<unsigned>(io_threads);
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number of cores is unknown; the lower bound still
    // gives one thread. With 2 cores the result is 2, with 16 it is 4.
    return std::clamp(cores, 1u, 4u);
}

unsigned ServerConfig::databaseThreads() const {
    if (worker_threads > 0) return static_cast<unsigned>(worker_threads);
    if (Database::isPostgres(database)) return 16;
    // The lower bound of 2 also covers an unknown core count and keeps to the rule that a
    // configured value of 1 is refused.
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

std::string ServerConfig::packName(const std::string& pack_id) const {
    auto it = pack_names.find(pack_id);
    return it == pack_names.end() ? pack_id : it->second;
}

unsigned ServerConfig::hashSharePerAddress() const {
    if (hash_share_per_address > 0) return static_cast<unsigned>(hash_share_per_address);
    return std::max(hashThreads() / 4, 2u);
}

unsigned ServerConfig::hashThreads() const {
    if (hash_concurrency > 0) return static_cast<unsigned>(hash_concurrency);
    unsigned cores = std::thread::hardware_concurrency();
    // The division rounds down, so 7 cores give 3 threads, and one core or an unknown count would
    // give 0 without the lower bound.
    return std::max(cores / 2, 1u);
}

}  // namespace gameserver
