#pragma once
// Where saved state lives between runs. The game keeps every value in memory and hands a backend
// only what changed, in batches that must land whole or not at all.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The three kinds a saved value can have; the variant's index is the kind.
using SaveValue = std::variant<std::int32_t, float, std::string>;
enum class SaveKind { Int = 0, Float = 1, Text = 2 };

inline SaveKind kindOf(const SaveValue& v) { return static_cast<SaveKind>(v.index()); }
// "int", "float", "text": the names the save file and the runner use.
std::string_view kindName(SaveKind kind);

struct StoreEntry {
    std::string key;
    SaveValue value;
};

// One change of a batch; a null value deletes the key.
struct StoreChange {
    std::string_view key;
    const SaveValue* value;
};

class StoreError : public std::runtime_error {
  public:
    // Damaged: the file opened and read, and holds something we did not write (it is set aside,
    // never reused).
    // Unusable: the file or its folder cannot be opened, read or written right now (a full disk,
    // missing permission, a lock, a read-only file): the file itself may be healthy.
    enum class Kind { Damaged, Unusable };
    StoreError(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

class StoreBackend {
  public:
    virtual ~StoreBackend() = default;
    // Every stored entry; called once, right after opening. Throws StoreError.
    virtual std::vector<StoreEntry> loadAll() = 0;
    // Applies the whole batch in one transaction, or nothing of it. Throws StoreError.
    virtual void commit(std::span<const StoreChange> changes) = 0;
    // Applies the batch as commit does and calls `done` once it is durable (with no error) or
    // has failed (with the error). This one commits at once and calls `done` before it returns;
    // a backend whose transactions complete later (the browser's IndexedDB) copies the batch,
    // which is valid only during the call, and calls `done` when its transaction completes.
    using Committed = std::function<void(const StoreError* error)>;
    virtual void commitThen(std::span<const StoreChange> changes, const Committed& done);
    // Whether commits outlive the process.
    virtual bool persistent() const = 0;
    // Names the storage in log lines.
    virtual std::string describe() const = 0;
};

// Keeps entries in the process: the fallback when no file can be used, and the store of tests.
class MemoryStoreBackend : public StoreBackend {
  public:
    std::map<std::string, SaveValue, std::less<>> entries;

    std::vector<StoreEntry> loadAll() override;
    void commit(std::span<const StoreChange> changes) override;
    bool persistent() const override { return false; }
    std::string describe() const override { return "in-memory store"; }
};

// One SQLite file in WAL mode with synchronous=FULL: a commit that returned survives a crash or a
// power loss, and a crash during a commit leaves the previous state.
class SqliteStoreBackend : public StoreBackend {
  public:
    // Opens or creates the file for writing. Throws StoreError: Unusable as well when the file
    // could only be opened read-only.
    explicit SqliteStoreBackend(std::filesystem::path file);
    // Every entry of an existing file, read without writing to it or next to it: for a file,
    // folder or disk that cannot be written. Throws StoreError.
    static std::vector<StoreEntry> readOnly(const std::filesystem::path& file);
    ~SqliteStoreBackend() override;
    SqliteStoreBackend(const SqliteStoreBackend&) = delete;
    SqliteStoreBackend& operator=(const SqliteStoreBackend&) = delete;

    std::vector<StoreEntry> loadAll() override;
    void commit(std::span<const StoreChange> changes) override;
    bool persistent() const override { return true; }
    std::string describe() const override { return file_.string(); }

  private:
    struct Db;
    std::filesystem::path file_;
    std::unique_ptr<Db> db_;
};

// A save file that could not be written when the game started (a full disk, a read-only folder):
// the store starts from what the file held, read without writing, or empty when there was no file
// yet, and every commit tries to open the file again. Until one succeeds the commits fail and
// their changes stay pending, so the run's changes land as soon as the file can be written.
class DeferredSqliteStoreBackend : public StoreBackend {
  public:
    DeferredSqliteStoreBackend(std::filesystem::path file, std::vector<StoreEntry> entries);

    std::vector<StoreEntry> loadAll() override { return std::move(entries_); }
    // Throws StoreError (Unusable) while the file still cannot be opened for writing.
    void commit(std::span<const StoreChange> changes) override;
    bool persistent() const override { return open_ != nullptr; }
    std::string describe() const override { return file_.string(); }

  private:
    std::filesystem::path file_;
    std::vector<StoreEntry> entries_;
    std::unique_ptr<SqliteStoreBackend> open_;
};

// A backend whose commits are durable only once something outside has copied them on: in the
// browser, Emscripten's IDBFS keeps the save file in memory and copies the folder to IndexedDB
// when asked. Each commit lands in `inner` at once; its completion waits for the end of the
// first copy that starts after it. One copy runs at a time, and commits that come while one
// runs are covered by the next.
class CopiedStoreBackend : public StoreBackend {
  public:
    using StartCopy = std::function<void()>;
    // `startCopy` starts a copy; whoever runs it calls copied() when it has ended.
    CopiedStoreBackend(std::unique_ptr<StoreBackend> inner, StartCopy startCopy);

    std::vector<StoreEntry> loadAll() override { return inner_->loadAll(); }
    void commit(std::span<const StoreChange> changes) override;
    void commitThen(std::span<const StoreChange> changes, const Committed& done) override;
    bool persistent() const override { return inner_->persistent(); }
    std::string describe() const override { return inner_->describe(); }

    // The copy that was started last has ended; `error` is empty when it succeeded.
    void copied(const std::string& error);

  private:
    void startCopy();

    std::unique_ptr<StoreBackend> inner_;
    StartCopy startCopy_;
    bool copying_ = false;
    bool again_ = false;              // a commit without a completion came during the copy
    std::vector<Committed> covered_;  // by the copy that runs
    std::vector<Committed> waiting_;  // for the next copy
};

}  // namespace engine
