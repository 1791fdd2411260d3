#include "core/save_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/engine/log.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::SaveValue;
using engine::StoreBackend;
using engine::StoreError;

namespace {

// Lets the maps be searched with a string_view, so reads build no std::string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

struct State {
    // Touching the log first makes it outlive us, so the flush at exit can still report.
    State() { Log::enabled(); }
    ~State();

    std::unordered_map<std::string, SaveValue, TextHash, std::equal_to<>> values;
    // Keys written or deleted since the last flush.
    std::unordered_set<std::string, TextHash, std::equal_to<>> dirty;
    std::unique_ptr<StoreBackend> backend = std::make_unique<engine::MemoryStoreBackend>();
};

State& state() {
    static State s;
    return s;
}

bool flushState(State& s) {
    if (s.dirty.empty()) return true;
    std::vector<engine::StoreChange> changes;
    changes.reserve(s.dirty.size());
    for (const std::string& key : s.dirty) {
        auto it = s.values.find(key);
        changes.push_back({key, it == s.values.end() ? nullptr : &it->second});
    }
    try {
        s.backend->commit(changes);
    } catch (const StoreError& e) {
        Log::error(std::string("save store: flush failed, ") + std::to_string(changes.size()) +
                   " changes are kept for the next flush: " + e.what());
        return false;
    }
    s.dirty.clear();
    return true;
}

// A normal exit that skipped close() still saves what was written.
State::~State() { flushState(*this); }

// Flushes the store in use, then makes `next` the store. Throws when `next` cannot be read, and
// then the store in use stays.
void install(std::unique_ptr<StoreBackend> next) {
    State& s = state();
    const bool flushed = flushState(s);
    std::vector<engine::StoreEntry> loaded = next->loadAll();
    if (!flushed) {
        Log::error("save store: " + std::to_string(s.dirty.size()) +
                   " unsaved changes are lost with " + s.backend->describe());
    }
    s.values.clear();
    s.dirty.clear();
    s.values.reserve(loaded.size());
    for (auto& e : loaded) s.values.insert_or_assign(std::move(e.key), std::move(e.value));
    s.backend = std::move(next);
}

bool fallBackToMemory(const std::string& problem) {
    Log::error("save store: " + problem +
               "; the game runs on an in-memory store, and changes will not be saved this run");
    install(std::make_unique<engine::MemoryStoreBackend>());
    return false;
}

// The game goes on with what `file` holds, read without writing to it or next to it; the run's
// changes stay in memory. Throws StoreError when the file turns out to be damaged.
bool readWithoutWriting(const fs::path& file, const std::string& problem) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return fallBackToMemory(problem);
    std::vector<engine::StoreEntry> loaded;
    try {
        loaded = engine::SqliteStoreBackend::readOnly(file);
    } catch (const StoreError& e) {
        if (e.kind == StoreError::Kind::Damaged) throw;
        const std::string why = e.what();
        return fallBackToMemory(why == problem ? problem : problem + "; reading it: " + why);
    }
    auto copy = std::make_unique<engine::MemoryStoreBackend>();
    for (auto& e : loaded) copy->entries.insert_or_assign(std::move(e.key), std::move(e.value));
    const std::size_t keys = copy->entries.size();
    install(std::move(copy));
    Log::error("save store: " + problem + "; the " + std::to_string(keys) + " keys of " +
               file.string() +
               " are read into an in-memory store, and changes will not be saved this run");
    return false;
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
    const auto& values = state().values;
    auto it = values.find(key);
    if (it == values.end()) return def;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float SaveStore::getFloat(std::string_view key, float def) {
    const auto& values = state().values;
    auto it = values.find(key);
    if (it == values.end()) return def;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

const std::string& SaveStore::getString(std::string_view key) {
    static const std::string empty;
    return getString(key, empty);
}

const std::string& SaveStore::getString(std::string_view key, const std::string& def) {
    const auto& values = state().values;
    auto it = values.find(key);
    if (it == values.end()) return def;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

namespace {

SaveValue& slotFor(std::string_view key) {
    State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) it = s.values.emplace(std::string(key), SaveValue{}).first;
    if (!s.dirty.contains(key)) s.dirty.emplace(key);
    return it->second;
}

}  // namespace

void SaveStore::setInt(std::string_view key, std::int32_t value) { slotFor(key) = value; }

void SaveStore::setFloat(std::string_view key, float value) { slotFor(key) = value; }

void SaveStore::setString(std::string_view key, std::string_view value) {
    SaveValue& slot = slotFor(key);
    if (auto* text = std::get_if<std::string>(&slot)) {
        text->assign(value);
    } else {
        slot.emplace<std::string>(value);
    }
}

void SaveStore::deleteKey(std::string_view key) {
    State& s = state();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    if (!s.dirty.contains(key)) s.dirty.emplace(key);
}

bool SaveStore::flush() { return flushState(state()); }

bool SaveStore::openFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return fallBackToMemory("cannot create the save folder " + dir.string() + ": " +
                                ec.message());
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
                    install(std::make_unique<engine::SqliteStoreBackend>(file));
                    Log::info("save store: " + file.string() + " holds " +
                              std::to_string(state().values.size()) + " keys");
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

void SaveStore::resetInMemory() {
    state().dirty.clear();
    install(std::make_unique<engine::MemoryStoreBackend>());
}

void SaveStore::close() { install(std::make_unique<engine::MemoryStoreBackend>()); }

bool SaveStore::persistent() { return state().backend->persistent(); }

std::vector<SaveStore::Entry> SaveStore::entries() {
    std::vector<Entry> out;
    out.reserve(state().values.size());
    for (const auto& [key, value] : state().values) out.push_back({key, value});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}
