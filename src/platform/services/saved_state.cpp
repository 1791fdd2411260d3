#include "platform/services/saved_state.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/log.h"

namespace engine {
namespace {

// Every live store. exit() skips the destructors of the worlds on the stack, so the stores are
// flushed from here instead: a process that ends through exit() still saves what was written.
// This list is process-wide because exit is.
struct LiveStores {
    std::vector<SavedState*> all;
    ~LiveStores() {
        for (SavedState* s : all) s->flush();
    }
};

// Built on the first call, which the first store's constructor makes, so a store that is itself
// static is destroyed before the list and can still take itself off it.
LiveStores& live() {
    static LiveStores stores;
    return stores;
}

// What a player can make of a failed commit to `where` (the backend's file, when it has one).
// SQLite often reports a full disk as an I/O error, so the disk itself is asked.
std::string problemOf(const StoreError& e, const std::string& where) {
    constexpr std::uintmax_t kNearlyFull = std::uintmax_t{64} * 1024;
    const std::string what = e.what();
    auto says = [&](const char* text) { return what.find(text) != std::string::npos; };
    const std::filesystem::path file(where);
    const std::filesystem::path folder = file.parent_path();
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    if (says("disk is full") || (!ec && space.available < kNearlyFull)) return "the disk is full";
    const bool folderLocked = !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) != 0;
    const bool fileLocked = std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0;
    if (folderLocked || fileLocked || says("readonly") || says("read-only"))
        return "the save folder can't be written";
    return "the save file can't be written";
}

}  // namespace

SavedState::SavedState() : backend_(std::make_unique<MemoryStoreBackend>()) {
    // Touching the log first makes it outlive the list of stores, so the flush at exit can
    // still report.
    Log::enabled();
    live().all.push_back(this);
}

SavedState::~SavedState() {
    waiters_.clear();
    flush();
    auto& all = live().all;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::int32_t SavedState::getInt(std::string_view key, std::int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float SavedState::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

// The result refers to the stored text or to `def` itself, so `def` must live as long as the
// result is used.
const std::string& SavedState::getString(std::string_view key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

SaveValue& SavedState::slotFor(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), SaveValue{}).first;
    if (!dirty_.contains(key)) dirty_.emplace(key);
    ++written_;
    return it->second;
}

void SavedState::setInt(std::string_view key, std::int32_t value) { slotFor(key) = value; }

void SavedState::setFloat(std::string_view key, float value) { slotFor(key) = value; }

void SavedState::setString(std::string_view key, std::string_view value) {
    SaveValue& slot = slotFor(key);
    if (auto* text = std::get_if<std::string>(&slot)) {
        text->assign(value);
    } else {
        slot.emplace<std::string>(value);
    }
}

void SavedState::erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (!dirty_.contains(key)) dirty_.emplace(key);
    ++written_;
}

bool SavedState::flush() {
    if (dirty_.empty()) return true;
    // The batch's keys, which its changes name, outlive the set of pending keys it is taken from.
    auto batch = std::make_shared<const std::vector<std::string>>(dirty_.begin(), dirty_.end());
    std::vector<StoreChange> changes;
    changes.reserve(batch->size());
    for (const std::string& key : *batch) {
        auto it = values_.find(key);
        changes.push_back({key, it == values_.end() ? nullptr : &it->second});
    }
    const std::uint64_t written = written_;
    // Set by a failure reported before commitThen returns; a later one finds only the flag.
    auto failed = std::make_shared<bool>(false);
    ++committing_;
    // The batch's keys wait again if it fails; a key written meanwhile is pending anyway.
    auto done = [this, written, failed, batch](const StoreError* error) {
        --committing_;
        if (error) {
            Log::error(std::string("save store: flush failed, ") + std::to_string(batch->size()) +
                       " changes are kept for the next flush: " + error->what());
            for (const std::string& key : *batch) dirty_.insert(key);
            *failed = failed_ = true;
            setProblem(problemOf(*error, backend_->describe()));
            return;
        }
        failed_ = false;
        setProblem("");
        committed(written);
    };
    dirty_.clear();
    backend_->commitThen(changes, std::move(done));
    return !*failed;
}

void SavedState::committed(std::uint64_t written) {
    std::vector<Waiter> due;
    auto firstLater = std::stable_partition(waiters_.begin(), waiters_.end(),
                                            [&](const Waiter& w) { return w.written <= written; });
    std::move(waiters_.begin(), firstLater, std::back_inserter(due));
    waiters_.erase(waiters_.begin(), firstLater);
    // Each may write or wait again.
    for (Waiter& w : due) w.done();
}

void SavedState::whenSaved(std::string name, std::function<void()> done) {
    if (dirty_.empty() && committing_ == 0) {
        done();
        return;
    }
    std::erase_if(waiters_, [&](const Waiter& w) { return w.name == name; });
    waiters_.push_back({std::move(name), written_, std::move(done)});
}

void SavedState::retryIfDue(double nowSeconds) {
    if (!failed_ || dirty_.empty() || nowSeconds - lastTry_ < kRetrySeconds) return;
    lastTry_ = nowSeconds;
    flush();
}

void SavedState::setProblem(std::string problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    ++problemCount_;
}

void SavedState::install(std::unique_ptr<StoreBackend> next) {
    const bool flushed = flush();
    std::vector<StoreEntry> loaded = next->loadAll();
    if (!flushed) {
        Log::error("save store: " + std::to_string(dirty_.size()) +
                   " unsaved changes are lost with " + backend_->describe());
    }
    values_.clear();
    dirty_.clear();
    waiters_.clear();
    failed_ = false;
    setProblem("");
    values_.reserve(loaded.size());
    for (auto& e : loaded) values_.insert_or_assign(std::move(e.key), std::move(e.value));
    backend_ = std::move(next);
}

void SavedState::resetInMemory() {
    // With nothing pending, the flush inside install returns at once and the old backend gets no
    // commit.
    dirty_.clear();
    install(std::make_unique<MemoryStoreBackend>());
}

std::vector<StoreEntry> SavedState::entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back({key, value});
    std::sort(out.begin(), out.end(),
              [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    return out;
}

}  // namespace engine
