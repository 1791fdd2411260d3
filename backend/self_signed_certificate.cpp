/*
 * Provides a TLS key and a certificate signed with that same key, as two PEM files in one folder.
 * An existing pair is returned by its paths alone, without being opened; otherwise a P-256 key is
 * generated, a certificate is built around it, and each file is written under a temporary name and
 * then renamed. A failing OpenSSL or file step ends in a std::runtime_error, and the OpenSSL
 * objects are released by their owning pointers on the way out.
 */
#include "backend/self_signed_certificate.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace gameserver {
namespace {

constexpr long kValidSeconds = 10L * 365 * 24 * 3600;
constexpr char kNames[] = "IP:127.0.0.1,IP:::1,DNS:localhost";

// The free function is a template argument, so the deleter holds no state and each pointer type
// below is tied to the right one.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("cannot make the server certificate: " + what);
}

void require(bool ok, const char* what) {
    if (!ok) fail(what);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The context names the certificate as both issuer and subject. The "hash" value is computed
    // from its public key, so the key must be set before this runs.
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    require(ext && X509_add_ext(cert, ext.get(), -1), "extension");
}

CertPtr makeCertificate(EVP_PKEY* key) {
    CertPtr cert(X509_new());
    // X.509 versions count from zero: 2 means version 3, the one that can carry extensions.
    require(cert && X509_set_version(cert.get(), 2), "certificate");

    BnPtr serial(BN_new());
    // 127 random bits give a non-negative number of at most 16 bytes, within the 20 that X.509
    // serial numbers may have.
    require(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) &&
                BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())),
            "serial number");
    require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) &&
                X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds),
            "validity");
    require(X509_set_pubkey(cert.get(), key), "public key");

    X509_NAME* name = X509_get_subject_name(cert.get());
    // The issuer is set to the subject's own name, which makes the certificate self-issued.
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                                       0) &&
                X509_set_issuer_name(cert.get(), name),
            "subject");

    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_alt_name, kNames);
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The signature covers all the fields and extensions, so it comes last. X509_sign returns the
    // signature's length, and 0 on failure.
    require(X509_sign(cert.get(), key, EVP_sha256()) > 0, "signature");
    return cert;
}

std::string pem(const std::function<int(BIO*)>& write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    require(bio && write(bio.get()) == 1, "PEM encoding");
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into a string before the BIO is freed.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Written beside the target and renamed over it, so a crash never leaves half a file.
void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) fail(temp.string() + ": " + std::strerror(errno));
    // The mode given to open is cut by the umask and has no effect on a leftover temporary file,
    // so it is set again before the first byte of a key is written.
    bool ok = ::fchmod(fd, mode) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close and unlink may overwrite errno, so the cause is kept for the message.
    int saved = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (ok) saved = errno;
        ::unlink(temp.c_str());
        fail(path.string() + ": " + std::strerror(saved));
    }
}

}  // namespace

CertificateFiles SelfSignedCertificate::ensure(const std::filesystem::path& dir) {
    CertificateFiles files{dir / "cert.pem", dir / "key.pem"};
    // A certificate fits only the key it was made with, so one file without the other is of no
    // use.
    if (std::filesystem::exists(files.cert) && std::filesystem::exists(files.key)) return files;

    KeyPtr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation");
    CertPtr cert = makeCertificate(key.get());
    writeFile(files.key, pem([&](BIO* b) {
                  return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr,
                                                  nullptr);
              }),
              0600);
    writeFile(files.cert, pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); }), 0644);
    return files;
}

}  // namespace gameserver
