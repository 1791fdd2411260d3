#pragma once
// Saved state on a fresh in-memory backend that a test can look into: its entries are what the
// flushes handed over.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/save_store.h"
#include "platform/services/store_backend.h"

// `entries` start the store, as a restart of the game on that saved state would.
inline engine::MemoryStoreBackend* useMemoryStore(
    std::map<std::string, engine::SaveValue, std::less<>> entries = {}) {
    SaveStore::resetInMemory();
    auto backend = std::make_unique<engine::MemoryStoreBackend>();
    backend->entries = std::move(entries);
    engine::MemoryStoreBackend* stored = backend.get();
    SaveStore::useBackend(std::move(backend));
    return stored;
}

// An in-memory backend that also keeps what storage held after each flush: the states a process
// killed right after that flush would reopen to.
class FlushRecorder : public engine::MemoryStoreBackend {
  public:
    using Snapshot = std::map<std::string, engine::SaveValue, std::less<>>;
    std::vector<Snapshot> afterEachFlush;

    void commit(std::span<const engine::StoreChange> changes) override {
        engine::MemoryStoreBackend::commit(changes);
        afterEachFlush.push_back(entries);
    }
};

inline FlushRecorder* useFlushRecorder() {
    SaveStore::resetInMemory();
    auto backend = std::make_unique<FlushRecorder>();
    FlushRecorder* recorder = backend.get();
    SaveStore::useBackend(std::move(backend));
    return recorder;
}
