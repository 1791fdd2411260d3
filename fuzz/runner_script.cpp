// The headless runner's script, played line by line on the "Demo" scene of a fresh world, with no
// window and no network. A line the runner cannot carry out must end in ScriptError. Frame counts
// and waits of any size reach the runner's own checks; a frame budget, spent through the quit
// request the runner obeys, keeps a long but valid wait from stalling the run.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "headless_runner.h"
#include "platform/engine/component.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "scenes/scenes.h"

namespace {

// Ten seconds of game time per input: the demo's two-second timer still runs out.
constexpr int kFrameBudget = 600;

class FrameBudget : public engine::Component {
  public:
    void update() override {
        if (++frames_ >= kFrameBudget) world().platform().quitRequested = true;
    }

  private:
    int frames_ = 0;
};

class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setEcho(false);
    registerDemoScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullBuffer discard;
    std::ostream out(&discard);
    engine::World world;
    world.loadScene("Demo");
    world.frame(0);  // the scene loads at the end of this frame
    world.createObject("FuzzFrameBudget").addComponent<FrameBudget>();
    HeadlessRunner runner(world, out, nullptr);

    std::string_view script(reinterpret_cast<const char*>(data), size);
    while (!script.empty() && !world.platform().quitRequested) {
        const std::size_t end = script.find('\n');
        const std::string line(script.substr(0, end));
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        try {
            runner.execute(line);
        } catch (const ScriptError&) {
        }
    }
    return 0;
}
