#pragma once
// Services the game reaches through the platform, each with a real implementation and a simple
// one for tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  protected:
    virtual bool launch(const std::string& url) = 0;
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

struct Services {
    std::unique_ptr<WallClock> wallClock;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Reachability> reachability;

    static Services system();
    static Services forTests(double unixTime = 0);
};

}  // namespace engine
