#pragma once
// The saved state of one world: every value in memory, the keys changed since the last flush, and
// the backend those changes go to. Reads and writes never touch the disk; a flush hands the
// changes to the backend in one batch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/services/store_backend.h"

namespace engine {

class SavedState {
  public:
    // Starts empty, on an in-memory backend.
    SavedState();
    // Flushes what is pending; a failure is logged.
    ~SavedState();
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // A key that is absent, or that holds another kind, reads as `def`. Reads do not allocate.
    std::int32_t getInt(std::string_view key, std::int32_t def) const;
    float getFloat(std::string_view key, float def) const;
    const std::string& getString(std::string_view key, const std::string& def) const;

    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void erase(std::string_view key);

    // Commits every change since the last flush in one batch. On failure the changes stay
    // pending, an error line is logged and false is returned. A backend whose commits complete
    // later (StoreBackend::commitThen) makes it return true once the batch is handed over; its
    // failure, when it comes, puts the changes back as pending. The store must outlive such a
    // commit.
    bool flush();
    // Runs `done` once every change made before this call has been committed: at once when
    // nothing is pending or committing, otherwise when the commit that covers them completes,
    // however many failed flushes come first. A waiting `done` of the same `name` is replaced (the
    // newer one covers at least as much). Waiting work is dropped with the store or its backend.
    void whenSaved(std::string name, std::function<void()> done);
    // Flushes again when changes are pending after a failed flush, once `retrySeconds` have passed
    // since it; the frame loop calls it with its real time.
    void retryIfDue(double nowSeconds);
    static constexpr double kRetrySeconds = 2;
    // What the player is told of the last flush: empty while saving works, else why it failed
    // ("the disk is full"). `problemCount` grows with every change of it.
    const std::string& problem() const { return problem_; }
    std::uint64_t problemCount() const { return problemCount_; }
    // Flushes, then makes `next` the backend and its entries the values. Throws StoreError when
    // `next` cannot be read; the backend in use then stays.
    void install(std::unique_ptr<StoreBackend> next);
    // Drops what is pending, then switches to an empty in-memory backend.
    void resetInMemory();

    std::size_t size() const { return values_.size(); }
    bool persistent() const { return backend_->persistent(); }
    // Every key with its value, sorted by key.
    std::vector<StoreEntry> entries() const;

  private:
    // Lets the maps be searched with a string_view, so reads build no std::string.
    struct TextHash {
        using is_transparent = void;  // NOLINT(readability-identifier-naming): the standard's name
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };

    SaveValue& slotFor(std::string_view key);
    // The changes up to `written` are committed: their waiting work runs.
    void committed(std::uint64_t written);
    void setProblem(std::string problem);

    struct Waiter {
        std::string name;
        std::uint64_t written;  // the count of writes it waits for
        std::function<void()> done;
    };

    std::unordered_map<std::string, SaveValue, TextHash, std::equal_to<>> values_;
    std::unordered_set<std::string, TextHash, std::equal_to<>> dirty_;
    std::unique_ptr<StoreBackend> backend_;
    // Writes so far, and the work waiting for their commit, oldest first.
    std::uint64_t written_ = 0;
    std::vector<Waiter> waiters_;
    int committing_ = 0;  // commits handed over and not yet complete
    bool failed_ = false;
    double lastTry_ = 0;
    std::string problem_;
    std::uint64_t problemCount_ = 0;
};

}  // namespace engine
