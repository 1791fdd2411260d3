#pragma once
// Saved state on a fresh in-memory backend that a test can look into: its entries are what the
// flushes handed over.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/save_store.h"
#include "platform/store_backend.h"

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
