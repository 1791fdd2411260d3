#pragma once
// The game-server account bound to this device and the session of this run. The account name
// lives in SaveStore, the password in the credential vault, the session only in memory.
#include <string>
#include <string_view>

#include "core/save_keys.h"

class DataUtils {
  public:
    DataUtils() = delete;

    static constexpr std::string_view KEY_ACCOUNT = save_keys::kKeyAccount;
    static constexpr std::string_view KEY_PASSWORD = save_keys::kKeyPassword;
    static constexpr std::string_view KEY_DEVICE = save_keys::kDeviceId;

    // This device's id: 128 random bits as 32 hex digits, made at the first start and kept in
    // SaveStore beside the wallet, so a device whose data is wiped loses both together. The
    // server binds the coin orders a device buys to it.
    static const std::string& deviceId();
    // 128 bits from the system's generator as 32 hex digits.
    static std::string randomId();

    // The session the server gave at the last successful login in this world; never saved,
    // and a world built after another starts signed out.
    static std::string& sessionid();

    // Stores the account name and flushes at once, so the binding survives a crash.
    static void SaveAccount(const std::string& account);
    // The stored account name; "" when there is none.
    static std::string GetAccount();
    // Stores the password in the credential vault; once it is safely there, a plain copy an
    // earlier installation left in SaveStore is removed and the removal flushed.
    static void SavePassword(const std::string& password);
    // The password from the vault; else a plain copy left in SaveStore; else "".
    static std::string GetPassword();
    // The token a login gave this device, kept in the credential vault (never in SaveStore, never
    // logged); "" when there is none.
    static void SaveDeviceToken(const std::string& token);
    static std::string GetDeviceToken();
    static constexpr std::string_view KEY_DEVICE_TOKEN = "deviceToken";

    // The local date and time ("yyyy-MM-dd HH:mm:ss", the device's time zone and daylight-saving
    // rules) of `endTime` Unix seconds, truncated to whole seconds. Throws std::out_of_range for
    // an instant outside the years 1 to 9999 UTC, infinities and NaN included.
    static std::string GetEndTime(float endTime);
};
