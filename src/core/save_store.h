#pragma once
// Everything the game remembers between runs. Every component reaches it the same way, through
// the static functions below, on the main thread; they reach the saved state of the world in
// force (engine::Services::current().store()), so each world has its own. Values live in
// memory: reads and writes never touch the disk; flush hands the changes since the last flush to
// the backend in one transaction.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/store_backend.h"

class SaveStore {
  public:
    using Entry = engine::StoreEntry;

    // Reads. A key that is absent, or that holds another kind, reads as the default. Reads do not
    // allocate.
    static std::int32_t getInt(std::string_view key, std::int32_t def = 0);
    static float getFloat(std::string_view key, float def = 0.0f);
    // The stored text stays valid until the key is written or deleted. When the key is absent the
    // default itself is returned, so keep a copy if the default was a temporary.
    static const std::string& getString(std::string_view key);
    static const std::string& getString(std::string_view key, const std::string& def);

    // Writes are seen by every later read at once; a key may change kind.
    static void setInt(std::string_view key, std::int32_t value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    static void deleteKey(std::string_view key);

    // Commits every change since the last flush in one transaction. On failure the changes stay
    // pending for the next flush, an error line is logged and false is returned.
    static bool flush();
    // Runs `done` once everything written so far is committed (at once when it is); a waiting
    // `done` of the same name is replaced. See engine::SavedState::whenSaved.
    static void whenSaved(std::string name, std::function<void()> done);
    // Why saving fails, for the player ("the disk is full"); empty while it works. The count
    // grows with every change of it.
    static const std::string& problem();
    static std::uint64_t problemCount();

    // Opens (or creates) the save file in `dir`, flushing the store in use first. Returns whether
    // the store is now the file; everything else is logged.
    // - A damaged file (one that opened and read, but failed its check or holds what we did not
    //   write) is moved aside and the game starts empty.
    // - A file that cannot be written now (a full disk, a read-only file, folder or disk, a lock,
    //   a missing permission) stays where it is: its keys are read without writing, and every
    //   flush tries the file again, so the run's changes land once it can be written. So does a
    //   folder that cannot be created yet.
    // - A file that cannot even be read leaves the game on an empty in-memory store, whose
    //   changes are not saved, so that they never overwrite what the file holds; the next start
    //   opens it again.
    // `openFile` opens the file's backend where the platform wraps it (the browser copies it to
    // IndexedDB); by default the file itself. It throws engine::StoreError as the file does.
    using FileOpener =
        std::function<std::unique_ptr<engine::StoreBackend>(const std::filesystem::path& file)>;
    static bool openFolder(const std::filesystem::path& dir, const FileOpener& openFile = {});
    // Switches to `backend` (its entries become the store), flushing the store in use first.
    // Throws engine::StoreError when the backend cannot be read.
    static void useBackend(std::unique_ptr<engine::StoreBackend> backend);
    // An empty in-memory store, dropping whatever was pending (tests).
    static void resetInMemory();
    // Flushes and closes the file, leaving an empty in-memory store. The game calls it at a
    // normal exit; a world that ends without it, and a process that ends through exit(), are
    // flushed as well.
    static void close();

    // Whether flushed changes outlive the process.
    static bool persistent();
    // Every key with its value, sorted by key.
    static std::vector<Entry> entries();

    // The file name inside the data folder.
    static constexpr std::string_view kFileName = "save.db";
};
