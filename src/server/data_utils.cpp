#include "server/data_utils.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "core/save_store.h"
#include "platform/engine/log.h"
#include "platform/services/credential_vault.h"
#include "platform/services/services.h"

namespace {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC in Unix seconds.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kLastSecond = 253402300799.0;

bool validDeviceId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string DataUtils::randomId() {
    // randombytes_buf draws from the kernel whether or not this succeeds, and aborts rather
    // than hand out weak bytes when it cannot.
    [[maybe_unused]] static const bool ready = [] {
        if (sodium_init() >= 0) return true;
        engine::Log::error("libsodium did not start");
        return false;
    }();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

const std::string& DataUtils::deviceId() {
    if (!validDeviceId(SaveStore::getString(KEY_DEVICE))) {
        SaveStore::setString(KEY_DEVICE, randomId());
        SaveStore::flush();
    }
    return SaveStore::getString(KEY_DEVICE);
}

void DataUtils::SaveAccount(const std::string& account) {
    SaveStore::setString(KEY_ACCOUNT, account);
    SaveStore::flush();
}

// Returns a reference into the current Services object, so callers can assign the session as well
// as read it.
std::string& DataUtils::sessionid() { return engine::Services::current().sessionId; }

std::string DataUtils::GetAccount() { return SaveStore::getString(KEY_ACCOUNT); }

void DataUtils::SavePassword(const std::string& password) {
    if (!engine::CredentialVault::current().set(KEY_PASSWORD, password)) {
        // The plain copy, if any, stays: it is better than no password at all.
        engine::Log::error("DataUtils: the password could not be stored");
        return;
    }
    // Reached only once the vault has accepted the password, so a crash before the flush can leave
    // an outdated plain copy but not lose the new password.
    SaveStore::deleteKey(KEY_PASSWORD);
    SaveStore::flush();
}

std::string DataUtils::GetPassword() {
    if (auto kept = engine::CredentialVault::current().get(KEY_PASSWORD)) return *kept;
    return SaveStore::getString(KEY_PASSWORD);
}

void DataUtils::SaveDeviceToken(const std::string& token) {
    // Without it the next login is only held like any other device's; nothing else is lost.
    if (!engine::CredentialVault::current().set(KEY_DEVICE_TOKEN, token))
        engine::Log::error("DataUtils: the device token could not be stored");
}

std::string DataUtils::GetDeviceToken() {
    return engine::CredentialVault::current().get(KEY_DEVICE_TOKEN).value_or("");
}

std::string DataUtils::GetEndTime(float endTime) {
    // Truncation goes toward zero, so -1.5 becomes -1, one second before 1970.
    const double seconds = std::trunc(static_cast<double>(endTime));
    // Written so that NaN fails too.
    if (!(seconds >= kFirstSecond && seconds <= kLastSecond))
        throw std::out_of_range("GetEndTime: " + std::to_string(endTime) +
                                " is outside the years 1 to 9999");
    // The range check has to come first, because converting NaN or an unrepresentable double to an
    // integer is undefined.
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    tzset();  // follow a change of the device's zone during the run
    if (!localtime_r(&instant, &local))
        throw std::out_of_range("GetEndTime: no local time for " + std::to_string(endTime));
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
