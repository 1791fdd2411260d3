// SaveStore on in-memory backends: reads, writes, kinds, deletes and what a flush hands over.
#include "core/save_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace {

using engine::SaveValue;
using engine::StoreChange;
using engine::StoreError;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Records each committed batch by key; can be told to refuse commits like a full disk.
class RecordingBackend : public engine::MemoryStoreBackend {
  public:
    // One inner list per successful commit, so its size also tells how many flushes had something
    // to hand over.
    std::vector<std::vector<std::string>> batches;
    bool fail = false;

    // The refusal comes before anything is recorded or stored, so a failed commit leaves both the
    // batches and the entries as they were.
    void commit(std::span<const StoreChange> changes) override {
        if (fail) throw StoreError(StoreError::Kind::Unusable, "disk full");
        std::vector<std::string> keys;
        for (const auto& c : changes) keys.emplace_back(c.key);
        batches.push_back(keys);
        MemoryStoreBackend::commit(changes);
    }
};

// The store owns the backend, and the fixture keeps a plain pointer to look inside it. That
// pointer is good as long as the store holds this backend, so a test that switches to another one
// must not use it afterwards.
class SaveStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        auto b = std::make_unique<RecordingBackend>();
        // Taken before the move below, which leaves the unique_ptr empty.
        backend = b.get();
        // Drops what an earlier test may have left, so the recording backend starts with a clean
        // store and its first batch belongs to this test.
        SaveStore::resetInMemory();
        SaveStore::useBackend(std::move(b));
    }
    void TearDown() override { SaveStore::resetInMemory(); }

    engine::World world;
    RecordingBackend* backend = nullptr;
};

TEST_F(SaveStoreTest, FreshStoreReadsTheDefaultsOfTheRegistry) {
    namespace k = save_keys;
    struct Case {
        std::string_view key;
        std::int32_t def, expected;
    };
    // The store is empty, so each read must hand back the default passed with it: 1 for the level
    // keys and 0 for the score.
    for (const Case& c :
         {Case{k::kLevel, 1, 1}, Case{k::kLevelUnlock, 1, 1}, Case{k::kRateUs, 1, 1},
          Case{k::kScore, 0, 0}, Case{k::kEliteMissionPanel, 0, 0}, Case{k::kAccept, 0, 0}}) {
        EXPECT_EQ(SaveStore::getInt(c.key, c.def), c.expected) << c.key;
    }
    EXPECT_EQ(SaveStore::getInt(k::kScore), 0);
    EXPECT_EQ(SaveStore::getFloat(k::kPistolTime), 0.0f);
    EXPECT_EQ(SaveStore::getString(k::kLastChestOpen, std::string(k::kLastChestOpenDefault)), "0");
    EXPECT_EQ(SaveStore::getString(k::customizedKey(1)), "");
}

TEST_F(SaveStoreTest, WritesAreVisibleAtOnceAndReachTheBackendOnlyAtFlush) {
    SaveStore::setInt("score", 1234);
    SaveStore::setFloat("Mp5Time", 1.7e9f);
    SaveStore::setString("KEY_ACCOUNT", "player one");
    EXPECT_EQ(SaveStore::getInt("score"), 1234);
    EXPECT_EQ(SaveStore::getFloat("Mp5Time"), 1.7e9f);
    EXPECT_EQ(SaveStore::getString("KEY_ACCOUNT"), "player one");
    // The reads above were served from memory; the backend has not seen the writes yet.
    EXPECT_TRUE(backend->entries.empty());

    ASSERT_TRUE(SaveStore::flush());
    EXPECT_EQ(backend->entries.at("score"), SaveValue(1234));
    EXPECT_EQ(backend->entries.at("Mp5Time"), SaveValue(1.7e9f));
    EXPECT_EQ(backend->entries.at("KEY_ACCOUNT"), SaveValue(std::string("player one")));
    // Three writes, but a single batch: a flush hands over its changes together.
    ASSERT_EQ(backend->batches.size(), 1u);
}

// Kinds are not converted into each other: the text "7" doesn't read as the number 7, nor the int
// 5 as 5.0.
TEST_F(SaveStoreTest, AKeyReadWithAnotherKindReadsAsTheDefault) {
    SaveStore::setInt("i", 5);
    SaveStore::setFloat("f", 2.5f);
    SaveStore::setString("t", "7");
    struct Case {
        std::string_view key;
        std::int32_t asInt;
        float asFloat;
        std::string asText;
    };
    // The defaults -1 and "d" match none of the stored values, so a result shows plainly whether
    // the value or the default came back.
    for (const Case& c :
         {Case{"i", 5, -1.0f, "d"}, Case{"f", -1, 2.5f, "d"}, Case{"t", -1, -1.0f, "7"}}) {
        EXPECT_EQ(SaveStore::getInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(SaveStore::getFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(SaveStore::getString(c.key, "d"), c.asText) << c.key;
    }
    // A write of another kind replaces the value and its kind.
    SaveStore::setFloat("i", 0.5f);
    // The old int 5 must not linger beside the new float.
    EXPECT_EQ(SaveStore::getInt("i", -1), -1);
    EXPECT_EQ(SaveStore::getFloat("i"), 0.5f);
    SaveStore::setString("f", "text now");
    SaveStore::setInt("t", 9);
    ASSERT_TRUE(SaveStore::flush());
    EXPECT_EQ(backend->entries.at("i"), SaveValue(0.5f));
    EXPECT_EQ(backend->entries.at("f"), SaveValue(std::string("text now")));
    EXPECT_EQ(backend->entries.at("t"), SaveValue(9));
}

TEST_F(SaveStoreTest, FlushHandsOverOnlyTheKeysChangedSinceTheLastFlush) {
    for (int i = 0; i < 1000; ++i) SaveStore::setInt("k" + std::to_string(i), i);
    ASSERT_TRUE(SaveStore::flush());
    SaveStore::setInt("k7", 70);
    SaveStore::setInt("k7", 71);  // two writes, one change
    SaveStore::setString("new", "x");
    ASSERT_TRUE(SaveStore::flush());
    // The first batch holds the 1000 initial keys and the second the two changed since, so index 1
    // is the one to look at.
    ASSERT_EQ(backend->batches.size(), 2u);
    EXPECT_THAT(backend->batches[1], UnorderedElementsAre("k7", "new"));
    EXPECT_EQ(backend->entries.at("k7"), SaveValue(71));
    // Nothing changed: nothing to commit.
    ASSERT_TRUE(SaveStore::flush());
    EXPECT_EQ(backend->batches.size(), 2u);
}

TEST_F(SaveStoreTest, DeleteRemovesTheKeyAndTheFlushRemovesItFromStorage) {
    SaveStore::setString("KEY_PASSWORD", "old plain password");
    SaveStore::setInt("again", 1);
    ASSERT_TRUE(SaveStore::flush());

    SaveStore::deleteKey("KEY_PASSWORD");
    SaveStore::deleteKey("again");
    SaveStore::setInt("again", 2);  // deleted and written back before the flush
    // The store has no such key, so there is nothing to remove. The batch checked at the end must
    // not mention it.
    SaveStore::deleteKey("never there");
    EXPECT_EQ(SaveStore::getString("KEY_PASSWORD", "absent"), "absent");
    // A delete waits for the flush like a write: the store already reports the key as absent while
    // the backend still holds it.
    EXPECT_EQ(backend->entries.count("KEY_PASSWORD"), 1u);
    ASSERT_TRUE(SaveStore::flush());
    EXPECT_EQ(backend->entries.count("KEY_PASSWORD"), 0u);
    EXPECT_EQ(backend->entries.at("again"), SaveValue(2));
    // "again" is listed once with its final value, although it was both deleted and written.
    EXPECT_THAT(backend->batches.back(), UnorderedElementsAre("KEY_PASSWORD", "again"));
}

TEST_F(SaveStoreTest, AFailedFlushIsReportedAndKeepsTheChangesForTheNextOne) {
    engine::LogCapture log;
    SaveStore::setInt("score", 5000);
    backend->fail = true;
    EXPECT_FALSE(SaveStore::flush());
    EXPECT_TRUE(log.containsError("disk full"));
    // The refused value stays readable, so play goes on with it while the storage fails.
    EXPECT_EQ(SaveStore::getInt("score"), 5000);

    backend->fail = false;
    SaveStore::setInt("grenade", 3);
    ASSERT_TRUE(SaveStore::flush());
    // The score was not written again after the failure; it is in this batch because the failed
    // flush left it pending.
    EXPECT_THAT(backend->batches.back(), UnorderedElementsAre("score", "grenade"));
    EXPECT_EQ(backend->entries.at("score"), SaveValue(5000));
}

TEST_F(SaveStoreTest, SwitchingBackendsFlushesTheOldOneAndLoadsTheNew) {
    // The old backend goes with the switch; what it was handed lands in a map the test keeps.
    struct Keeping : engine::MemoryStoreBackend {
        // Points to a map of the test, which has to outlive the backend. Each commit copies the
        // full entries there, so they can be read after the backend is destroyed.
        std::map<std::string, SaveValue, std::less<>>* kept = nullptr;
        void commit(std::span<const engine::StoreChange> changes) override {
            MemoryStoreBackend::commit(changes);
            *kept = entries;
        }
    };
    std::map<std::string, SaveValue, std::less<>> kept;
    auto first = std::make_unique<Keeping>();
    first->kept = &kept;
    SaveStore::useBackend(std::move(first));
    SaveStore::setInt("score", 10);
    auto next = std::make_unique<engine::MemoryStoreBackend>();
    // Filled before the handover, because the store loads the entries when it takes the backend.
    next->entries.emplace("level", 4);
    next->entries.emplace("FireX", 12.5f);
    SaveStore::useBackend(std::move(next));
    EXPECT_EQ(kept.at("score"), SaveValue(10));  // the old one got its change
    // Nothing of the old backend is carried over: its score is gone and the default comes back.
    EXPECT_EQ(SaveStore::getInt("score", -1), -1);
    EXPECT_EQ(SaveStore::getInt("level"), 4);
    EXPECT_EQ(SaveStore::getFloat("FireX"), 12.5f);
    EXPECT_FALSE(SaveStore::persistent());
}

TEST_F(SaveStoreTest, EntriesListEveryKeyWithItsValueSortedByKey) {
    // Written in the order b, c, a, so a list in order of writing would not pass.
    SaveStore::setString("b", "two");
    SaveStore::setInt("c", 3);
    SaveStore::setFloat("a", 1.5f);
    std::vector<std::pair<std::string, SaveValue>> got;
    for (auto& e : SaveStore::entries()) got.emplace_back(e.key, e.value);
    EXPECT_THAT(got, ElementsAre(std::pair<std::string, SaveValue>("a", 1.5f),
                                 std::pair<std::string, SaveValue>("b", std::string("two")),
                                 std::pair<std::string, SaveValue>("c", 3)));
    EXPECT_EQ(engine::kindName(engine::kindOf(got[0].second)), "float");
}

}  // namespace

namespace {

// Commits whose transactions complete later, as the browser's IndexedDB does: each batch is
// copied and held until the test completes it, with or without an error.
class LaterBackend : public engine::MemoryStoreBackend {
  public:
    // A commit under way. An empty optional marks a deleted key, and the callback is what tells
    // the store how the commit ended.
    struct Held {
        std::map<std::string, std::optional<SaveValue>> batch;
        Committed done;
    };
    std::vector<Held> held;

    // Returns without calling the callback or touching the entries, which leaves the commit open
    // until complete is called.
    void commitThen(std::span<const StoreChange> changes, const Committed& done) override {
        Held h{{}, done};
        for (const auto& c : changes)
            h.batch[std::string(c.key)] = c.value ? std::optional(*c.value) : std::nullopt;
        held.push_back(std::move(h));
    }
    // Ends the oldest commit, so at least one must be held. The batch leaves the queue before its
    // callback runs, since the callback may lead to a new commit that adds to the same queue.
    void complete(bool ok) {
        Held h = std::move(held.front());
        held.erase(held.begin());
        if (!ok) {
            // The error lives on this stack frame, so the callback can use the pointer during the
            // call but must not keep it.
            const StoreError full(StoreError::Kind::Unusable, "save: database or disk is full");
            return h.done(&full);
        }
        for (auto& [key, value] : h.batch)
            if (value) entries.insert_or_assign(key, *value);
        h.done(nullptr);
    }
};

}  // namespace

// What waits for a save waits for its commit to complete, not for flush to return.
TEST(SaveStoreLater, WorkWaitingForASaveRunsWhenItsCommitCompletesAndAFailurePutsItBack) {
    engine::Log::setEcho(false);
    engine::World world;
    auto owned = std::make_unique<LaterBackend>();
    // Taken before the ownership moves to the store; it stays valid until the reset at the end.
    LaterBackend& backend = *owned;
    SaveStore::useBackend(std::move(owned));
    int acknowledged = 0;

    SaveStore::setInt("score", 5000);
    EXPECT_TRUE(SaveStore::flush());  // handed over
    // Registered after the flush has returned true, yet it must wait, because the commit carrying
    // the score is still open.
    SaveStore::whenSaved("ack", [&] { ++acknowledged; });
    EXPECT_EQ(acknowledged, 0);
    backend.complete(false);  // the transaction failed after all
    EXPECT_EQ(acknowledged, 0);
    EXPECT_EQ(SaveStore::problem(), "the disk is full");

    EXPECT_TRUE(SaveStore::flush());  // the failed batch is pending again
    // The failed batch left the queue in complete, so the one held now comes from the second
    // flush.
    ASSERT_EQ(backend.held.size(), 1u);
    EXPECT_TRUE(backend.held[0].batch.contains("score"));
    backend.complete(true);
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(SaveStore::problem(), "");
    EXPECT_EQ(backend.entries.at("score"), SaveValue(5000));
    // There is no fixture to clean up here. The reset drops the backend before the next test uses
    // the shared store.
    SaveStore::resetInMemory();
}

// The browser's save: the file commits at once, but a save counts only once the folder has been
// copied to IndexedDB, and a commit that comes during a copy waits for the next one.
TEST(SaveStoreCopied, ASaveCountsOnceTheCopyAfterItHasEnded) {
    engine::Log::setEcho(false);
    engine::World world;
    int copies = 0;
    auto inner = std::make_unique<engine::MemoryStoreBackend>();
    engine::MemoryStoreBackend& file = *inner;
    // The callback merely counts the copies that were started. The test plays the browser and ends
    // each one by calling copied, with an empty text for success or the name of the error.
    auto owned = std::make_unique<engine::CopiedStoreBackend>(std::move(inner), [&] { ++copies; });
    engine::CopiedStoreBackend& copied = *owned;
    SaveStore::useBackend(std::move(owned));
    std::vector<std::string> saved;

    SaveStore::setInt("score", 5000);
    EXPECT_TRUE(SaveStore::flush());
    EXPECT_EQ(file.entries.at("score"), SaveValue(5000));  // in the file at once
    SaveStore::whenSaved("first", [&] { saved.push_back("first"); });
    EXPECT_EQ(copies, 1);
    SaveStore::setInt("grenade", 3);  // during the copy
    EXPECT_TRUE(SaveStore::flush());
    SaveStore::whenSaved("second", [&] { saved.push_back("second"); });
    // A copy is still running, so the second commit must not start another beside it.
    EXPECT_EQ(copies, 1);

    copied.copied("");  // covers the score, not the grenades
    EXPECT_EQ(saved, std::vector<std::string>{"first"});
    // Ending the first copy starts the next at once, because the grenades were committed while it
    // ran.
    EXPECT_EQ(copies, 2);
    copied.copied("QuotaExceededError");
    // The failed copy was the one that covered the grenades, so "second" goes on waiting.
    EXPECT_EQ(saved, std::vector<std::string>{"first"});
    EXPECT_EQ(SaveStore::problem(), "the save file can't be written");

    EXPECT_TRUE(SaveStore::flush());  // the grenades are pending again
    EXPECT_EQ(copies, 3);
    copied.copied("");
    // "first" appears once: work that has run is not run again by later saves.
    EXPECT_EQ(saved, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(SaveStore::problem(), "");
    SaveStore::resetInMemory();
}
