#pragma once
// The credential vault in the browser: the page (web/shell/index.html) keeps the values sealed
// with AES-GCM under a WebCrypto key it cannot export, in IndexedDB, and reads them in before the
// game starts. Reads come from that copy; a write seals the whole set anew in the background.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/credential_vault.h"

namespace web {

class PageCredentialVault final : public engine::CredentialVault {
  public:
    PageCredentialVault();

    std::optional<std::string> get(std::string_view key) override;
    // False, holding what it held, when the page has no vault key (no WebCrypto or IndexedDB).
    bool set(std::string_view key, std::string_view value) override;

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace web
