#include "core/save_store.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <utility>

#include "platform/engine/log.h"
#include "platform/services/services.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::SaveValue;
using engine::StoreBackend;
using engine::StoreError;

namespace {

engine::SavedState& state() { return engine::Services::current().store(); }

void install(std::unique_ptr<StoreBackend> next) { state().install(std::move(next)); }

bool fallBackToMemory(const std::string& problem) {
    Log::error("save store: " + problem +
               "; the game runs on an in-memory store, and changes will not be saved this run");
    install(std::make_unique<engine::MemoryStoreBackend>());
    return false;
}

// The game goes on with `entries`, what `file` held (none when there was no file), and keeps
// trying to write the file.
bool retryLater(const fs::path& file, std::vector<engine::StoreEntry> entries,
                const std::string& problem) {
    const std::size_t keys = entries.size();
    install(std::make_unique<engine::DeferredSqliteStoreBackend>(file, std::move(entries)));
    Log::error("save store: " + problem + "; the game goes on with the " + std::to_string(keys) +
               " keys of " + file.string() +
               " and saves its changes there as soon as the file can be written");
    return false;
}

// The game goes on with what `file` holds, read without writing to it or next to it; the run's
// changes stay in memory. Throws StoreError when the file turns out to be damaged.
bool readWithoutWriting(const fs::path& file, const std::string& problem) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // Nothing stands in the way of writing a new file later but the cause of the problem.
        if (ec) return fallBackToMemory(problem);
        return retryLater(file, {}, problem);
    }
    std::vector<engine::StoreEntry> loaded;
    try {
        loaded = engine::SqliteStoreBackend::readOnly(file);
    } catch (const StoreError& e) {
        if (e.kind == StoreError::Kind::Damaged) throw;
        const std::string why = e.what();
        return fallBackToMemory(why == problem ? problem : problem + "; reading it: " + why);
    }
    return retryLater(file, std::move(loaded), problem);
}

std::string timeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The journal files SQLite keeps next to the save file, then the file itself. The journals go
// first: one left behind would be replayed into a fresh file.
constexpr std::array<std::string_view, 4> kFileParts = {"-wal", "-shm", "-journal", ""};

bool anyPartExists(const std::string& base) {
    std::error_code ec;
    for (std::string_view suffix : kFileParts)
        if (fs::exists(base + std::string(suffix), ec) || ec) return true;
    return false;
}

// Moves the save file and its journal files to a fresh name with the time; nothing is
// overwritten. Returns the new name of the save file, or an empty path when it could not be moved.
fs::path moveAside(const fs::path& file, std::string& why) {
    const std::string stem = file.string() + ".damaged-" + timeStamp();
    std::string target = stem;
    for (int n = 2; anyPartExists(target); ++n) {
        if (n > 100) {
            why = "no free name like " + stem;
            return {};
        }
        target = stem + "-" + std::to_string(n);
    }
    for (std::string_view suffix : kFileParts) {
        const fs::path from = file.string() + std::string(suffix);
        std::error_code ec;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target + std::string(suffix), ec);
        if (ec) {
            why = "cannot move " + from.string() + ": " + ec.message();
            return {};
        }
    }
    return target;
}

}  // namespace

std::int32_t SaveStore::getInt(std::string_view key, std::int32_t def) {
    return state().getInt(key, def);
}

float SaveStore::getFloat(std::string_view key, float def) { return state().getFloat(key, def); }

const std::string& SaveStore::getString(std::string_view key) {
    static const std::string empty;
    return getString(key, empty);
}

const std::string& SaveStore::getString(std::string_view key, const std::string& def) {
    return state().getString(key, def);
}

void SaveStore::setInt(std::string_view key, std::int32_t value) { state().setInt(key, value); }

void SaveStore::setFloat(std::string_view key, float value) { state().setFloat(key, value); }

void SaveStore::setString(std::string_view key, std::string_view value) {
    state().setString(key, value);
}

void SaveStore::deleteKey(std::string_view key) { state().erase(key); }

bool SaveStore::flush() { return state().flush(); }

void SaveStore::whenSaved(std::string name, std::function<void()> done) {
    state().whenSaved(std::move(name), std::move(done));
}

const std::string& SaveStore::problem() { return state().problem(); }

std::uint64_t SaveStore::problemCount() { return state().problemCount(); }

bool SaveStore::openFolder(const fs::path& dir, const FileOpener& openFile) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return retryLater(dir / kFileName, {},
                          "cannot create the save folder " + dir.string() + ": " + ec.message());
    std::string folderProblem;
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        folderProblem = "cannot write to the save folder " + dir.string() + ": " +
                        std::generic_category().message(errno);
    }
    const fs::path file = dir / kFileName;
    bool movedAside = false;
    while (true) {
        try {
            // A full disk, a lock or a missing permission leaves the file as it is, for the next
            // start to open again.
            std::string problem = folderProblem;
            if (problem.empty()) {
                try {
                    install(openFile ? openFile(file)
                                     : std::make_unique<engine::SqliteStoreBackend>(file));
                    Log::info("save store: " + file.string() + " holds " +
                              std::to_string(state().size()) + " keys");
                    return true;
                } catch (const StoreError& e) {
                    if (e.kind == StoreError::Kind::Damaged) throw;
                    problem = e.what();
                }
            }
            return readWithoutWriting(file, problem);
        } catch (const StoreError& e) {
            // The backend is closed by now, so its files can be moved.
            if (e.kind != StoreError::Kind::Damaged || movedAside) {
                return fallBackToMemory("cannot use the save folder " + dir.string() + ": " +
                                        e.what());
            }
            std::string why;
            const fs::path aside = moveAside(file, why);
            if (aside.empty()) {
                return fallBackToMemory("the save file " + file.string() + " is damaged (" +
                                        e.what() + ") and could not be set aside: " + why);
            }
            Log::error("the save file " + file.string() + " is damaged (" + e.what() +
                       "); it was kept as " + aside.string() + " and the game starts empty");
            movedAside = true;
        }
    }
}

void SaveStore::useBackend(std::unique_ptr<StoreBackend> backend) { install(std::move(backend)); }

void SaveStore::resetInMemory() { state().resetInMemory(); }

void SaveStore::close() { install(std::make_unique<engine::MemoryStoreBackend>()); }

bool SaveStore::persistent() { return state().persistent(); }

std::vector<SaveStore::Entry> SaveStore::entries() { return state().entries(); }
