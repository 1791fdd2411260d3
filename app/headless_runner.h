#pragma once
// Plays the scenes without a window, 60 frames a second of simulated time, driven by a script.
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

class ScriptError : public std::runtime_error {
  public:
    explicit ScriptError(const std::string& what) : std::runtime_error(what) {}
};

class HeadlessRunner {
  public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    // `saved` gives every saved key with its value for the state line; `earlier` holds log lines
    // written before the runner started (settings problems), shown in the first state line.
    HeadlessRunner(engine::World& world, std::ostream& out, std::function<nlohmann::json()> saved,
                   std::vector<engine::LogLine> earlier = {});

    // A window plays the same scripts: it runs each frame itself (events, the world's frame,
    // drawing) and adds commands of its own. `extra` gets the command word and the rest of the
    // line, and returns false for a command it does not know; it reports a bad line by throwing
    // ScriptError.
    using Extra = std::function<bool(const std::string& command, std::istream& rest)>;
    void setFrameStep(std::function<void()> step) { step_ = std::move(step); }
    void setExtraCommands(Extra extra) { extra_ = std::move(extra); }

    // Runs every line; returns 0, or 2 after a line that failed (reported on `errors`).
    int run(std::istream& script, std::ostream& errors);
    // One line; throws ScriptError.
    void execute(const std::string& line);
    nlohmann::json state();

  private:
    void frames(long n);
    engine::GameObject& shownObject(const std::string& name);
    engine::World& world_;
    std::ostream& out_;
    std::function<nlohmann::json()> saved_;
    engine::LogCapture log_;
    std::function<void()> step_;
    Extra extra_;
};
