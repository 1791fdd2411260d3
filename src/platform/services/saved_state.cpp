/*
 * Keeps a world's saved values in a map in memory and sends only the changed keys to a replaceable
 * backend. A write or an erase records its key as pending; flush looks each pending key up in the
 * map, commits the batch and then empties the set. Changing the backend flushes to the old one
 * first and then swaps the whole map. Each store is in a process-wide list for its lifetime, which
 * is how the flush at exit finds it.
 */
#include "platform/services/saved_state.h"

#include <algorithm>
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

}  // namespace

SavedState::SavedState() : backend_(std::make_unique<MemoryStoreBackend>()) {
    // Touching the log first makes it outlive the list of stores, so the flush at exit can
    // still report.
    Log::enabled();
    live().all.push_back(this);
}

SavedState::~SavedState() {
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

// Marks the key pending even when the caller then writes the value it already had.
SaveValue& SavedState::slotFor(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), SaveValue{}).first;
    if (!dirty_.contains(key)) dirty_.emplace(key);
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
    // The key stays pending after its value is gone, because flush turns a pending key without a
    // value into a deletion: setInt("a", 1) and then erase("a") leave one change, "a" with a null
    // value.
    if (!dirty_.contains(key)) dirty_.emplace(key);
}

bool SavedState::flush() {
    if (dirty_.empty()) return true;
    std::vector<StoreChange> changes;
    changes.reserve(dirty_.size());
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        // The change points at the value inside the map, so values_ must not be altered until
        // commit returns.
        changes.push_back({key, it == values_.end() ? nullptr : &it->second});
    }
    try {
        backend_->commit(changes);
    } catch (const StoreError& e) {
        Log::error(std::string("save store: flush failed, ") + std::to_string(changes.size()) +
                   " changes are kept for the next flush: " + e.what());
        return false;
    }
    dirty_.clear();
    return true;
}

void SavedState::install(std::unique_ptr<StoreBackend> next) {
    const bool flushed = flush();
    // Loaded before anything is cleared: if this throws, the values, the keys still pending and
    // the backend stay in place.
    std::vector<StoreEntry> loaded = next->loadAll();
    if (!flushed) {
        Log::error("save store: " + std::to_string(dirty_.size()) +
                   " unsaved changes are lost with " + backend_->describe());
    }
    values_.clear();
    dirty_.clear();
    values_.reserve(loaded.size());
    // These entries come from the new backend itself, so none is marked pending.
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
