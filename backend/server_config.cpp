#include "backend/server_config.h"

#include <sodium.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gameserver {
namespace {

using Json = nlohmann::json;
constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();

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
    {"throttle_address_failures", &ServerConfig::throttle_address_failures, 1, kMaxInt},
    {"body_limit_bytes", &ServerConfig::body_limit_bytes, 64, 64 * 1024 * 1024},
    {"idempotency_expiry_seconds", &ServerConfig::idempotency_expiry_seconds, 1, kMaxInt},
    {"idempotency_wait_ms", &ServerConfig::idempotency_wait_ms, 0, 60000},
    {"payment_status_unpaid", &ServerConfig::payment_status_unpaid, -kMaxInt - 1, kMaxInt},
    {"payment_status_paid", &ServerConfig::payment_status_paid, -kMaxInt - 1, kMaxInt},
    {"argon2_opslimit", &ServerConfig::argon2_opslimit, crypto_pwhash_OPSLIMIT_MIN, 64},
    {"argon2_memlimit", &ServerConfig::argon2_memlimit, crypto_pwhash_MEMLIMIT_MIN,
     int64_t{4} * 1024 * 1024 * 1024},
    {"hash_concurrency", &ServerConfig::hash_concurrency, 0, 1024},
    {"worker_threads", &ServerConfig::worker_threads, 2, 65536},
    {"keep_alive_seconds", &ServerConfig::keep_alive_seconds, 1, 3600},
    {"keep_alive_max_requests", &ServerConfig::keep_alive_max_requests, 1, kMaxInt},
};

[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw std::invalid_argument("settings key \"" + key + "\" " + what);
}

std::string textValue(const std::string& key, const Json& value) {
    if (!value.is_string()) fail(key, "must be a text");
    return value.get<std::string>();
}

void readPacks(const Json& value, ServerConfig& config) {
    if (!value.is_object()) fail("packs", "must be an object of pack id to price text");
    config.packs.clear();
    for (auto& [id, price] : value.items()) {
        if (id.empty()) fail("packs", "has an empty pack id");
        config.packs[id] = textValue("packs." + id, price);
    }
}

void readPublicUrl(const Json& value, ServerConfig& config) {
    std::string url = textValue("public_url", value);
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        fail("public_url", "must be an http or https address");
    config.public_url = url;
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
        if (key == "access_log") {
            config.access_log = textValue(key, value);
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
    Json doc = Json::parse(text.str(), nullptr, false);
    if (doc.is_discarded())
        throw std::invalid_argument("settings file " + file.string() + " is not valid JSON");
    try {
        return fromJson(doc);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(file.string() + ": " + e.what());
    }
}

unsigned ServerConfig::hashThreads() const {
    if (hash_concurrency > 0) return static_cast<unsigned>(hash_concurrency);
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace gameserver
