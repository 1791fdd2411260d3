// Every run-time service belongs to one world: the static entry points reach the services of the
// world in force, and a world never sees what another one held.
#include "platform/services/services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/services/credential_vault.h"
#include "platform/services/http_transport.h"
#include "platform/services/network_pump.h"
#include "platform/services/settings.h"
#include "platform/services/store_backend.h"

namespace {

namespace fs = std::filesystem;
using engine::Services;
using engine::World;

// What the static entry points gave inside this world's frame.
struct Seen {
    std::string serverBase;
    engine::CredentialVault* vault = nullptr;
    engine::SavedState* store = nullptr;
    engine::HttpTransport* transport = nullptr;
    int saved = 0;
};

// Calls the static entry points from inside update, so what it stores shows which world's services
// are in force while that world's frame runs.
struct Looker : engine::Component {
    Seen* seen = nullptr;
    void update() override {
        seen->serverBase = engine::Settings::current().server_base;
        seen->vault = &engine::CredentialVault::current();
        seen->store = &Services::current().store();
        seen->transport = &engine::HttpTransport::instance();
        // The default of -1 tells a missing key apart from the values 1 and 2 that the worlds
        // store.
        seen->saved = Services::current().store().getInt("k", -1);
    }
};

Services withServer(const std::string& base) {
    Services s = Services::forTests();
    s.settings.server_base = base;
    // Given up front so that the default vault, which keeps its entries in a file, is not made for
    // these worlds.
    s.credentials = std::make_unique<engine::MemoryCredentialVault>();
    return s;
}

struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // path may be taken from it only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "services-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    // Removes whatever was written inside as well. Declare the folder before the worlds that use
    // it, so that it is destroyed after them.
    ~TempFolder() { fs::remove_all(path); }
};

}  // namespace

TEST(Services, EachWorldsFrameReachesItsOwnServicesThroughTheStaticEntryPoints) {
    engine::Log::setEcho(false);
    World a(withServer("https://127.0.0.1:1/a"));
    World b(withServer("https://127.0.0.1:2/b"));
    a.services().store().setInt("k", 1);
    b.services().store().setInt("k", 2);
    Seen seenA, seenB;
    a.createObject("look").addComponent<Looker>().seen = &seenA;
    b.createObject("look").addComponent<Looker>().seen = &seenB;
    // Made first, or making them would put their own poll in place of the pumps below.
    a.services().http();
    b.services().http();
    int pumpedA = 0, pumpedB = 0;
    a.services().networkPump = [&] { ++pumpedA; };
    b.services().networkPump = [&] { ++pumpedB; };

    // The frames alternate, so each world must be put in force again for its own frame, although b
    // was built last.
    for (int i = 0; i < 2; ++i) {
        a.frame(0.016f);
        b.frame(0.016f);
    }
    // An extra frame for a alone makes the expected pump counts differ, 3 and 2, so running the
    // wrong world's pump would show.
    a.frame(0.016f);

    EXPECT_EQ(seenA.serverBase, "https://127.0.0.1:1/a");
    EXPECT_EQ(seenB.serverBase, "https://127.0.0.1:2/b");
    EXPECT_EQ(seenA.vault, a.services().credentials.get());
    EXPECT_EQ(seenB.vault, b.services().credentials.get());
    EXPECT_EQ(seenA.store, &a.services().store());
    EXPECT_EQ(seenB.store, &b.services().store());
    EXPECT_EQ(seenA.transport, a.services().transport.get());
    EXPECT_EQ(seenB.transport, b.services().transport.get());
    EXPECT_NE(seenA.transport, seenB.transport);
    EXPECT_EQ(seenA.saved, 1);
    EXPECT_EQ(seenB.saved, 2);
    EXPECT_EQ(pumpedA, 3);
    EXPECT_EQ(pumpedB, 2);
}

TEST(Services, AWorldBuiltAfterAnotherStartsWithFreshServices) {
    engine::Log::setEcho(false);
    {
        World w(withServer("https://127.0.0.1:1/old"));
        // From here each service of the first world is given a value that differs from a fresh
        // one, through the static entry points; a leak into the next world would then be seen.
        engine::Settings::current().http_timeout = 5;
        engine::CredentialVault::current().set("KEY_PASSWORD", "old");
        Services::current().store().setInt("k", 7);
        // Called for its effect: it makes the transport, which gives the null check on the next
        // world something to tell apart.
        engine::HttpTransport::instance();
        int pumped = 0;
        engine::NetworkPump::set([&] { ++pumped; });
        w.frame(0.016f);
        EXPECT_EQ(pumped, 1);
        engine::NetworkPump::set({});  // `pumped` ends here
    }
    World next(Services::forTests());
    // With a memory vault the lookup below cannot pick up an entry from a file in the default data
    // folder.
    next.services().credentials = std::make_unique<engine::MemoryCredentialVault>();
    EXPECT_EQ(engine::Settings::current().server_base, "");
    EXPECT_EQ(engine::Settings::current().http_timeout, 30);
    EXPECT_EQ(engine::CredentialVault::current().get("KEY_PASSWORD"), std::nullopt);
    EXPECT_EQ(Services::current().store().getInt("k", -1), -1);
    EXPECT_EQ(Services::current().store().size(), 0u);
    // Neither a pump nor a transport exists in new services until something sets or first uses it.
    EXPECT_FALSE(Services::current().networkPump);
    EXPECT_EQ(Services::current().transport, nullptr);
    EXPECT_EQ(Services::current().exchangesInFlight(), 0u);
}

TEST(Services, AWorldsRandomDrawsFollowItsOwnSeedWhateverAnotherWorldDraws) {
    // A reference generator with the same seed and distribution. It ties Random::range to the
    // sequence of mt19937 and uniform_int_distribution, so changing either in the engine fails
    // here.
    std::mt19937 expected(7);
    std::uniform_int_distribution<int> die(1, 1000);
    // The two declarators are evaluated left to right, so first is the earlier draw.
    const int first = die(expected), second = die(expected);
    World a(Services::forTests());
    engine::Random::seed(7);
    EXPECT_EQ(engine::Random::range(1, 1000), first);
    {
        World b(Services::forTests());
        // Seeds b's generator, since b is now the world in force; a's generator stays one draw
        // past its own seed.
        engine::Random::seed(7);
        EXPECT_EQ(engine::Random::range(1, 1000), first);
        EXPECT_EQ(engine::Random::range(1, 1000), second);
        engine::Random::range(1, 1000);
    }
    // a has drawn once and b three times, so a's next value is the second of the sequence only if
    // the two generators are separate.
    EXPECT_EQ(engine::Random::range(1, 1000), second);
}

TEST(Services, OutsideAnyWorldTheStandbyServicesAnswerAndNoWorldSeesThem) {
    engine::Log::setEcho(false);
    // The standby services answer only while no world is alive, so a world left over from
    // elsewhere would make the rest meaningless.
    ASSERT_FALSE(World::exists());
    engine::Settings::current().server_base = "https://127.0.0.1:3/standby";
    Services::current().store().setInt("standby", 1);
    EXPECT_EQ(&Services::current(), &Services::standby());
    {
        World w(Services::forTests());
        EXPECT_EQ(&Services::current(), &w.services());
        EXPECT_EQ(engine::Settings::current().server_base, "");
        EXPECT_EQ(Services::current().store().getInt("standby", 0), 0);
    }
    EXPECT_EQ(engine::Settings::current().server_base, "https://127.0.0.1:3/standby");
    EXPECT_EQ(Services::current().store().getInt("standby", 0), 1);
    // The standby services outlive this test, so the store and settings changed above are put back
    // for whatever runs next in the process.
    Services::standby().store().resetInMemory();
    Services::standby().settings = engine::Settings{};
}

TEST(Services, WhenTheWorldInForceEndsTheOneBuiltBeforeItThatLivesIsInForceAgain) {
    World older(withServer("https://127.0.0.1:1/older"));
    {
        World newer(withServer("https://127.0.0.1:2/newer"));
        EXPECT_EQ(engine::Settings::current().server_base, "https://127.0.0.1:2/newer");
    }
    // The older world did nothing to regain its place; the end of the newer one was enough.
    EXPECT_EQ(&World::current(), &older);
    EXPECT_EQ(engine::Settings::current().server_base, "https://127.0.0.1:1/older");
}

TEST(Services, TheDefaultVaultIsAFileVaultInTheWorldsDataFolderAsItIsAtFirstUse) {
    engine::Log::setEcho(false);
    TempFolder a, b;
    World first(Services::forTests());
    World second(Services::forTests());
    // The folders are set after the worlds were built; the vaults are made at their first use.
    first.services().settings.data_dir = a.path;
    second.services().settings.data_dir = b.path;
    ASSERT_TRUE(first.services().vault().set("k", "first"));
    ASSERT_TRUE(second.services().vault().set("k", "second"));
    // A separate vault opened on the same folder finds the entry, so the value went to that
    // world's folder and not just into its memory.
    EXPECT_EQ(engine::FileCredentialVault(a.path).get("k"), "first");
    EXPECT_EQ(engine::FileCredentialVault(b.path).get("k"), "second");

    // A vault given replaces the default for that world only; none given brings the file back.
    engine::CredentialVault::use(std::make_unique<engine::MemoryCredentialVault>());
    // The replacement went to the second world, built last and so in force; it starts empty and
    // hides that world's file vault.
    EXPECT_EQ(engine::CredentialVault::current().get("k"), std::nullopt);
    EXPECT_EQ(first.services().vault().get("k"), "first");
    engine::CredentialVault::use(nullptr);
    // The entry was still in the second folder, so the file vault finds it again after the
    // replacement is dropped.
    EXPECT_EQ(engine::CredentialVault::current().get("k"), "second");
}

TEST(Services, AWorldStillAliveWhenTheProcessCallsExitHasItsSavedStateFlushed) {
    TempFolder folder;
    const fs::path file = folder.path / "save.db";
    // The exit has to happen in a child process, since calling it here would end the whole test
    // run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::Log::setEcho(false);
        World w(Services::forTests());
        w.services().store().install(std::make_unique<engine::SqliteStoreBackend>(file));
        w.services().store().setInt("written", 42);
        // exit runs the exit-time handlers but does not unwind the stack. The write must therefore
        // be flushed without the world's destructor, and the child's copy of TempFolder does not
        // delete the folder the parent is about to read.
        std::exit(0);  // the world on this stack is never destroyed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed or was killed by a signal fails here, before its file is looked at.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Read only after waitpid has returned, when the child can no longer be writing to the file.
    const auto entries = engine::SqliteStoreBackend::readOnly(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "written");
    EXPECT_EQ(std::get<std::int32_t>(entries[0].value), 42);
}
