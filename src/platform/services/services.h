#pragma once
// Services the game reaches through the platform, each with a real implementation and a simple
// one for tests. A world owns its services; nothing passes from one world's to the next.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/services/credential_vault.h"
#include "platform/services/http_transport.h"
#include "platform/services/saved_state.h"
#include "platform/services/settings.h"

namespace engine {

class WallClock {
  public:
    virtual ~WallClock() = default;
    // Seconds since 1970-01-01 UTC, with fractions.
    virtual double unixTime() const = 0;
    virtual void advance(double /*seconds*/) {}
    std::int64_t unixSeconds() const;
    // Local time as ticks of 100 ns since 0001-01-01 00:00 (the device's time zone and DST).
    std::int64_t localTicks() const;
};

class SystemWallClock : public WallClock {
  public:
    double unixTime() const override;
};

// Starts at a given time and moves only when told (tests) or with the frames (the runner).
class SetWallClock : public WallClock {
  public:
    explicit SetWallClock(double unixTime = 0) : now_(unixTime) {}
    double unixTime() const override { return now_; }
    void set(double unixTime) { now_ = unixTime; }
    void advance(double seconds) override { now_ += seconds; }

  private:
    double now_;
};

class Browser {
  public:
    virtual ~Browser() = default;
    // Opens an http or https address; anything else is refused with a log line.
    // Returns whether the address was handed on.
    bool open(const std::string& url);
    static bool isWebAddress(const std::string& url);
    // The address as the log shows it: a pay link's token is a secret, so what follows "/pay/"
    // is masked, as the game server's own log does.
    static std::string logged(const std::string& url);
    // Every address this browser was asked to open and passed the check, oldest first (the
    // headless runner lists them for scripts).
    const std::vector<std::string>& requested() const { return requested_; }

  protected:
    virtual bool launch(const std::string& url) = 0;

  private:
    std::vector<std::string> requested_;
};

// The desktop's browser through xdg-open, started without a shell.
class SystemBrowser : public Browser {
  protected:
    bool launch(const std::string& url) override;
};

class RecordingBrowser : public Browser {
  public:
    std::vector<std::string> opened;

  protected:
    bool launch(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

class Reachability {
  public:
    virtual ~Reachability() = default;
    virtual NetworkReachability state() const = 0;
};

// Reachable when any interface other than loopback is up.
class SystemReachability : public Reachability {
  public:
    NetworkReachability state() const override;
};

class FixedReachability : public Reachability {
  public:
    explicit FixedReachability(NetworkReachability s) : value(s) {}
    NetworkReachability state() const override { return value; }
    NetworkReachability value;
};

// Everything a world reaches the machine through. A world takes its services when it is built
// and owns them until it ends. The static entry points the game calls (Settings::current(),
// CredentialVault::current(), HttpTransport::instance(), NetworkPump, SaveStore) reach those of
// the world in force, Services::current().
struct Services {
    std::unique_ptr<WallClock> wallClock;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Reachability> reachability;
    Settings settings;
    // Where the password lives. Left empty, the file vault in `settings.data_dir` (or the default
    // data folder) is made at its first use, so that settings set after the world was built
    // still choose its folder.
    std::unique_ptr<CredentialVault> credentials;
    // The HTTPS exchanges; made at the first use, since setting up libcurl and the trusted roots
    // costs more than most worlds of the tests need.
    std::unique_ptr<HttpTransport> transport;
    // What finishes between frames is handed back through this, right after input and events:
    // the transport's poll once the transport exists.
    std::function<void()> networkPump;
    // The saved state, on an in-memory backend until a save file is opened.
    std::unique_ptr<SavedState> saved = std::make_unique<SavedState>();
    // The generator behind engine::Random: a world a test seeds repeats its draws whatever
    // other worlds draw meanwhile.
    std::mt19937 random{std::random_device{}()};
    // The game server's session of this world's last login; empty while signed out.
    std::string sessionId;

    CredentialVault& vault();
    HttpTransport& http();
    SavedState& store() { return *saved; }
    // Exchanges started and not yet delivered; 0 before the transport exists (and makes none).
    std::size_t exchangesInFlight() const { return transport ? transport->inFlight() : 0; }

    static Services system();
    // Set clock, recording browser, fixed network, and a generator seeded the same every run, so
    // that a test which happens to depend on a draw fails or passes every time, not now and then.
    static Services forTests(double unixTime = 0);

    // The services of the world in force (World::current()). With no world running, the standby
    // services: code that runs outside any world (a test of the store alone, a benchmark) reaches
    // those, and no world ever sees them.
    static Services& current();
    static Services& standby();
};

}  // namespace engine
