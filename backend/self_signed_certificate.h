#pragma once
// The server's own TLS key and certificate, made on first start in the data folder. The game
// trusts the certificate file through its ca_file setting; its names are 127.0.0.1, ::1 and
// localhost, so standard host-name checks pass on loopback.
#include <filesystem>

namespace gameserver {

struct CertificateFiles {
    std::filesystem::path cert;  // PEM, mode 0644
    std::filesystem::path key;   // PEM, mode 0600
};

class SelfSignedCertificate {
  public:
    // The pair in `dir` ("cert.pem", "key.pem"); both are made anew when either is missing.
    // Throws std::runtime_error when they cannot be made.
    static CertificateFiles ensure(const std::filesystem::path& dir);
};

}  // namespace gameserver
