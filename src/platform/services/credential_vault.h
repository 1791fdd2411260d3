#pragma once
// Protected storage for the few secrets the game keeps (the account's password): encrypted at
// rest and readable only by this user, never in the saved-state store.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CredentialVault {
  public:
    virtual ~CredentialVault() = default;

    // The value stored under `key`; nothing when there is none or the vault cannot be read.
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // Stores `value` under `key` durably. False when it could not be stored (the log says
    // why); the vault then still holds what it held before.
    virtual bool set(std::string_view key, std::string_view value) = 0;

    // The vault of the world in force (Services::current().vault()): unless replaced, the file
    // vault in its settings' data folder.
    static CredentialVault& current();
    // Replaces that world's vault (tests use the in-memory one); null restores the default.
    static void use(std::unique_ptr<CredentialVault> vault);
};

class MemoryCredentialVault final : public CredentialVault {
  public:
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Values sealed with libsodium's secretbox (a fresh random nonce on every write) in
// `credentials.vault`, the key in `credentials.key`, both mode 0600 in `folder`. Writes go to a
// temporary file renamed over the vault, so a crash never leaves half a vault. A vault that
// cannot be read is reported in the log, reads as holding nothing, and is kept aside under a
// new name at the next write rather than overwritten.
class FileCredentialVault final : public CredentialVault {
  public:
    static constexpr const char* kVaultFile = "credentials.vault";
    static constexpr const char* kKeyFile = "credentials.key";

    explicit FileCredentialVault(std::filesystem::path folder);
    ~FileCredentialVault() override;

    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;

  private:
    using Key = std::array<unsigned char, 32>;
    using Values = std::map<std::string, std::string, std::less<>>;

    void load();
    bool ensureKey();
    bool write(const Values& values);
    void keepAside(const std::filesystem::path& file);

    std::filesystem::path folder_;
    bool loaded_ = false;
    bool keyUsable_ = false;     // key_ holds the key in the key file
    bool vaultDamaged_ = false;  // the vault file exists but could not be read
    bool keyDamaged_ = false;    // the key file exists but is not a key
    Key key_{};
    Values values_;
};

}  // namespace engine
