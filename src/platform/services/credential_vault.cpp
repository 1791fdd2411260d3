/*
 * Keeps string secrets in a map that is sealed as a whole into one file, with a 32-byte key held
 * in a second file. The first get or set runs load, which reads the key, then the vault, and
 * records in flags whether each turned out usable or damaged. Later gets answer from memory alone.
 * A set makes sure there is a key, seals a changed copy of the map to disk, and only then lets
 * that copy replace the one in memory. Damaged files are renamed aside when a set next needs their
 * names.
 */
#include "platform/services/credential_vault.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/log.h"
#include "platform/services/services.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "SSV1";  // format of the vault file, before the nonce

// The static runs sodium_init once per process and later calls repeat its answer. sodium_init
// returns 1 when the library was already started, so anything from 0 up counts as ready.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) Log::error("credential vault: libsodium cannot start; nothing can be stored");
    return ready;
}

// Reads errno, so it has to run before another system call can change it; readAll therefore builds
// its message before closing the descriptor.
std::string systemError() { return std::strerror(errno); }

enum class ReadStatus { Ok, Missing, Failed };

// Missing is kept apart from Failed because load takes an absent file as a fresh start but an
// unreadable one as damaged. `why` is set only on Failed, when `out` may hold part of the file.
ReadStatus readAll(const fs::path& file, std::string& out, std::string& why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        why = "cannot open: " + systemError();
        return ReadStatus::Failed;
    }
    out.clear();
    char buffer[4096];
    for (;;) {
        // A read may return less than was asked for, so only 0 ends the loop: a 5000-byte file can
        // arrive as 4096, then 904, then 0.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = "cannot read: " + systemError();
            ::close(fd);
            return ReadStatus::Failed;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Syncing a file does not make its directory entry durable, so this follows the link or rename
// that gives a file its final name. It is best effort: failures are not reported.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes a fresh file readable only by this user and makes it durable; an empty result means
// success, otherwise it says what failed. A stale file of the same name (from a crash) goes.
std::string writePrivateFile(const fs::path& file, std::string_view bytes) {
    ::unlink(file.c_str());
    // O_EXCL makes open fail if the name exists again after the unlink, even as a symbolic link,
    // so the bytes only go into a file created here.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + file.string() + ": " + systemError();
    std::string problem;
    // The umask can take bits away from the mode given to open; this sets exactly 0600.
    if (::fchmod(fd, 0600) != 0)
        problem = "cannot restrict " + file.string() + ": " + systemError();
    size_t done = 0;
    while (problem.empty() && done < bytes.size()) {
        // A write may accept only some of the bytes, so `done` marks where the next one resumes.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            problem = "cannot write " + file.string() + ": " + systemError();
        else
            done += static_cast<size_t>(n);
    }
    if (problem.empty() && ::fsync(fd) != 0)
        problem = "cannot sync " + file.string() + ": " + systemError();
    // Close can report a late write error, but an earlier problem is the one worth keeping.
    if (::close(fd) != 0 && problem.empty())
        problem = "cannot close " + file.string() + ": " + systemError();
    if (!problem.empty()) ::unlink(file.c_str());
    return problem;
}

// sodium_memzero is not optimised away as a plain memset may be. It must come before clear, after
// which size() would be 0 and nothing would be overwritten.
void wipe(std::string& secret) {
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

// The key opens the vault: a key file that others may read is made private again.
void keepPrivate(const fs::path& file) {
    // The mode is checked and changed through one descriptor, so both concern the same file;
    // O_NOFOLLOW leaves a symbolic link alone.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // 077 covers the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and is
    // not touched.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) {
        if (::fchmod(fd, 0600) == 0)
            Log::info("credential key " + file.string() + " was readable by others; made private");
        else
            Log::error("credential key " + file.string() +
                       " is readable by others and cannot be made private: " + systemError());
    }
    ::close(fd);
}

}  // namespace

CredentialVault& CredentialVault::current() { return Services::current().vault(); }

void CredentialVault::use(std::unique_ptr<CredentialVault> vault) {
    Services::current().credentials = std::move(vault);
}

std::optional<std::string> MemoryCredentialVault::get(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryCredentialVault::set(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

FileCredentialVault::FileCredentialVault(fs::path folder) : folder_(std::move(folder)) {}

FileCredentialVault::~FileCredentialVault() {
    sodium_memzero(key_.data(), key_.size());
    for (auto& [name, value] : values_) wipe(value);
}

void FileCredentialVault::load() {
    if (loaded_) return;
    // Set before any work, so a failed load is not repeated by later calls on this object.
    loaded_ = true;
    if (!sodiumReady()) return;

    const fs::path keyFile = folder_ / kKeyFile;
    std::string bytes, why;
    switch (readAll(keyFile, bytes, why)) {
        case ReadStatus::Missing:
            break;
        case ReadStatus::Failed:
            keyDamaged_ = true;
            break;
        case ReadStatus::Ok:
            keepPrivate(keyFile);
            if (bytes.size() == key_.size()) {
                std::memcpy(key_.data(), bytes.data(), key_.size());
                keyUsable_ = true;
            } else {
                keyDamaged_ = true;
                why = "it does not hold a key";
            }
            break;
    }
    // The buffer held a second copy of the key, whether or not it was usable.
    wipe(bytes);
    if (keyDamaged_) Log::error("credential key " + keyFile.string() + " is unusable: " + why);

    const fs::path vaultFile = folder_ / kVaultFile;
    std::string sealed;
    switch (readAll(vaultFile, sealed, why)) {
        // With no vault file the map stays empty and undamaged, so the first write has nothing to
        // keep aside.
        case ReadStatus::Missing:
            return;
        case ReadStatus::Failed:
            vaultDamaged_ = true;
            break;
        case ReadStatus::Ok: {
            // The file is 4 bytes of magic, a 24-byte nonce, a 16-byte tag and the ciphertext, so
            // the header is 28 bytes and the smallest accepted file 44. The size check below also
            // keeps the subtractions for cipherSize and plain from wrapping.
            const size_t header = kMagic.size() + crypto_secretbox_NONCEBYTES;
            if (!keyUsable_) {
                vaultDamaged_ = true;
                why = "its key file is missing or unusable";
            } else if (sealed.size() < header + crypto_secretbox_MACBYTES ||
                       !std::string_view(sealed).starts_with(kMagic)) {
                vaultDamaged_ = true;
                why = "it is not a credential vault";
            } else {
                const auto* nonce =
                    reinterpret_cast<const unsigned char*>(sealed.data()) + kMagic.size();
                const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
                const size_t cipherSize = sealed.size() - header;
                std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
                // The tag is verified before anything is decrypted, so a wrong key or a single
                // changed byte ends here.
                if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                               cipher, cipherSize, nonce, key_.data()) != 0) {
                    vaultDamaged_ = true;
                    why = "it fails its integrity check";
                } else {
                    // With exceptions off, text that does not parse gives a discarded value, which
                    // is not an object and so counts as damage.
                    const auto doc = nlohmann::json::parse(plain, nullptr, false);
                    vaultDamaged_ = !doc.is_object();
                    // One entry that is not a string condemns the whole vault; the entries already
                    // copied are dropped below.
                    for (auto it = doc.begin(); !vaultDamaged_ && it != doc.end(); ++it) {
                        vaultDamaged_ = !it->is_string();
                        if (!vaultDamaged_) values_[it.key()] = it->get<std::string>();
                    }
                    if (vaultDamaged_) {
                        values_.clear();
                        why = "its contents are not readable";
                    }
                }
                wipe(plain);
            }
            break;
        }
    }
    if (vaultDamaged_)
        Log::error("credential vault " + vaultFile.string() + " cannot be read (" + why +
                   "); it reads as empty");
}

void FileCredentialVault::keepAside(const fs::path& file) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path aside = file;
    aside += std::string(".damaged-") + stamp;
    // Two files set aside within the same second would share a stamp, so the later ones get -2, -3
    // and so on.
    for (int n = 2; fs::exists(aside); ++n) {
        aside = file;
        aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
    }
    std::error_code error;
    fs::rename(file, aside, error);
    if (error)
        Log::error("cannot keep " + file.string() + " aside: " + error.message());
    else
        Log::error("kept the unreadable " + file.string() + " as " + aside.string());
}

// On true, key_ matches the key file on disk. On false, key_ is unchanged and the next set tries
// again.
bool FileCredentialVault::ensureKey() {
    if (keyUsable_) return true;
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        Log::error("credential vault: cannot create " + folder_.string() + ": " + error.message());
        return false;
    }
    const fs::path keyFile = folder_ / kKeyFile;
    // The damaged file has to give up its name first, because the link below fails when the name
    // is taken.
    if (keyDamaged_) keepAside(keyFile);

    Key fresh;
    randombytes_buf(fresh.data(), fresh.size());
    fs::path temporary = keyFile;
    temporary += ".tmp";
    // The key is written under a temporary name, so its real name only ever appears with all 32
    // bytes behind it.
    std::string problem = writePrivateFile(
        temporary, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()));
    // link, unlike rename, never replaces a key another run made meanwhile.
    if (problem.empty() && ::link(temporary.c_str(), keyFile.c_str()) != 0)
        problem = "cannot create " + keyFile.string() + ": " + systemError();
    ::unlink(temporary.c_str());
    if (!problem.empty()) {
        sodium_memzero(fresh.data(), fresh.size());
        Log::error("credential vault: " + problem);
        return false;
    }
    syncFolder(folder_);
    key_ = fresh;
    sodium_memzero(fresh.data(), fresh.size());
    keyUsable_ = true;
    keyDamaged_ = false;
    return true;
}

// Needs a usable key_, so set calls ensureKey first. It leaves values_ alone; the caller decides
// what a failure means for memory.
bool FileCredentialVault::write(const Values& values) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [name, value] : values) doc[name] = value;
    std::string plain = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    doc.clear();

    std::string sealed(kMagic);
    // 16 bytes of JSON give 4 + 24 + 16 + 16 = 60, the layout load expects.
    sealed.resize(kMagic.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                  plain.size());
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data()) + kMagic.size();
    // Using a nonce twice with one key would break secretbox's secrecy, so each write draws its
    // own.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key_.data());
    wipe(plain);

    const fs::path vaultFile = folder_ / kVaultFile;
    // Has to happen before the rename, which would replace the old file. Clearing the flag stops
    // later writes from moving a good vault aside.
    if (vaultDamaged_) {
        keepAside(vaultFile);
        vaultDamaged_ = false;
    }
    fs::path temporary = vaultFile;
    temporary += ".tmp";
    std::string problem = writePrivateFile(temporary, sealed);
    // Both names are in one folder, so rename swaps the file in a single step and the name leads
    // to either the old vault or the new one.
    if (problem.empty() && ::rename(temporary.c_str(), vaultFile.c_str()) != 0) {
        problem = "cannot replace " + vaultFile.string() + ": " + systemError();
        ::unlink(temporary.c_str());
    }
    if (!problem.empty()) {
        Log::error("credential vault: " + problem);
        return false;
    }
    syncFolder(folder_);
    return true;
}

std::optional<std::string> FileCredentialVault::get(std::string_view key) {
    load();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool FileCredentialVault::set(std::string_view key, std::string_view value) {
    load();
    if (!sodiumReady() || !ensureKey()) return false;
    // The change is made on a copy, so a failed write leaves get answering with the earlier
    // values.
    Values next = values_;
    next.insert_or_assign(std::string(key), std::string(value));
    const bool stored = write(next);
    if (stored) values_.swap(next);
    // After the swap `next` holds the old values, otherwise the rejected ones; either way they are
    // erased before the map is freed.
    for (auto& [name, old] : next) wipe(old);
    return stored;
}

}  // namespace engine
