/*
 * Reads a script line by line and turns each command into input, frames or a JSON line about the
 * world. run feeds the lines to execute, which checks a command and then acts through the world;
 * frames is the one place where time moves on. Commands that queue a pointer event or press a key
 * run one frame themselves, while type, axis and pointer leave that to a later command. A bad line
 * throws ScriptError, which run reports before it stops. The log gathers between two state
 * commands and is emptied by the second.
 */
#include "headless_runner.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "frontend/window/utf8.h"
#include "platform/services/http_transport.h"
#include "platform/ui/widgets.h"

using engine::GameObject;
using engine::QueuedPointerEvent;

namespace {

// The key names a script may press.
bool validKey(const std::string& k) {
    static const char* named[] = {"space", "escape", "return", "tab",   "backspace", "up",
                                  "down",  "left",   "right",  "shift", "ctrl",      "alt"};
    if (k.size() == 1 &&
        (std::isdigit(static_cast<unsigned char>(k[0])) || (k[0] >= 'a' && k[0] <= 'z')))
        return true;
    for (const char* n : named)
        if (k == n) return true;
    return k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
           std::isdigit(static_cast<unsigned char>(k[1]));
}

double number(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        double v = std::stod(text, &used);
        // The whole word must be used up, so "12px" is refused, and so are "inf" and "nan", which
        // std::stod accepts. What std::stod throws is swallowed below and ends in the same
        // ScriptError.
        if (used == text.size() && std::isfinite(v)) return v;
    } catch (const std::exception&) {
    }
    throw ScriptError(std::string("expected a number for ") + what + ", got '" + text + "'");
}

// A pointer far off any screen is a slip of the script; past a float's range it would be
// infinite.
constexpr double kMaxCoordinate = 1e6;

double coordinate(const std::string& text, const char* what) {
    const double v = number(text, what);
    if (std::abs(v) > kMaxCoordinate)
        throw ScriptError(std::string("expected ") + what + " from -1000000 to 1000000, got '" +
                          text + "'");
    return v;
}

// A run of frames longer than this (about 19 days of game time) is a slip of the script, not a
// plan; without a bound, a count past the range of a frame counter would silently run nothing.
constexpr double kMaxFrames = 1e8;

// A count of frames read from `text`: whole and within 0 to kMaxFrames.
long frameCount(const std::string& text, const char* command) {
    const double n = number(text, "the frame count");
    // Checked while still a double: converting a value beyond the range of long would be
    // undefined. 2.5 fails because it differs from its floor.
    if (n < 0 || n > kMaxFrames || n != std::floor(n))
        throw ScriptError(std::string(command) + ": expected a whole number from 0 to " +
                          std::to_string(static_cast<long>(kMaxFrames)) + ", got '" + text + "'");
    return static_cast<long>(n);
}

}  // namespace

HeadlessRunner::HeadlessRunner(engine::World& world, std::ostream& out,
                               std::function<nlohmann::json()> saved,
                               std::vector<engine::LogLine> earlier)
    : world_(world), out_(out), saved_(std::move(saved)) {
    log_.lines = std::move(earlier);
}

// Stops at the first line that throws, whether the script or the game's own code raised the
// exception. A quit request ends the script early and still counts as success.
int HeadlessRunner::run(std::istream& script, std::ostream& errors) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        // Counted before the line is run, blank lines and remarks included, so the number in an
        // error matches the script.
        ++number;
        try {
            execute(line);
        } catch (const std::exception& e) {
            errors << "script line " << number << ": " << e.what() << "\n";
            return 2;
        }
        if (world_.platform().quitRequested) break;
    }
    return 0;
}

void HeadlessRunner::frames(long n) {
    // The quit request is tested before each frame, so a long run ends soon after the game asks to
    // quit.
    for (long i = 0; i < n && !world_.platform().quitRequested; ++i) {
        // With a step set, the world's frame is not called here; the step has to run it.
        if (step_)
            step_();
        else
            world_.frame(kFrameTime);
        // Simulated time runs as fast as it can, except while the game waits for its server:
        // then a frame takes as long as a real one, so "wait 2" gives a reply 2 real seconds.
        if (engine::HttpTransport::instance().inFlight() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}

// The second lookup does not rescue the command: it just makes the error tell a hidden object from
// one that is not in the scene.
GameObject& HeadlessRunner::shownObject(const std::string& name) {
    if (GameObject* o = world_.find(name)) return *o;
    if (world_.findIncludingHidden(name)) throw ScriptError("\"" + name + "\" is hidden");
    throw ScriptError("no object named \"" + name + "\" in scene \"" + world_.sceneName() + "\"");
}

void HeadlessRunner::execute(const std::string& raw) {
    std::string line = raw;
    // std::getline leaves the carriage return of a Windows line ending, and `type` would put it
    // into the field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty() || command[0] == '#') return;
    auto word = [&](const char* what) {
        std::string w;
        if (!(in >> w)) throw ScriptError(command + ": missing " + what);
        return w;
    };
    // Called before a command acts, so a line with a word too many changes nothing.
    auto noMore = [&] {
        std::string extra;
        if (in >> extra) throw ScriptError(command + ": unexpected '" + extra + "'");
    };

    if (command == "frames") {
        const long n = frameCount(word("the frame count"), "frames");
        noMore();
        frames(n);
    } else if (command == "wait") {
        const std::string text = word("the seconds");
        const double s = number(text, "the seconds");
        noMore();
        const double maxSeconds = kMaxFrames * kFrameTime;
        if (s < 0 || s > maxSeconds)
            throw ScriptError("wait: expected seconds from 0 to " +
                              std::to_string(static_cast<long>(maxSeconds)) + ", got '" + text +
                              "'");
        // Rounds up to whole frames: "wait 0.02" is 1.2 frames and runs 2. Taking off 1e-6 stops a
        // quotient that rounding left just above a whole number from costing one more frame.
        frames(static_cast<long>(std::ceil(s / kFrameTime - 1e-6)));
    } else if (command == "click") {
        std::string name = word("the object name");
        noMore();
        GameObject& o = shownObject(name);
        auto* button = o.getComponent<engine::Button>();
        auto* toggle = o.getComponent<engine::Toggle>();
        if (!button && !toggle) throw ScriptError("\"" + name + "\" is not a button or toggle");
        // On an object with both components the button decides.
        if ((button && !button->interactable) || (!button && !toggle->interactable))
            throw ScriptError("\"" + name + "\" is not interactable");
        auto* w = o.getComponent<engine::Widget>();
        engine::ScreenRect r = w->rect();
        // Aims at the middle of the widget: x 100 and width 40 give 120. The click is just queued,
        // so a frame follows before the next line is read.
        world_.queuePointer(
            {QueuedPointerEvent::Kind::Click, o.handle(), {r.x + r.w / 2, r.y + r.h / 2}});
        frames(1);
    } else if (command == "type") {
        std::string name = word("the field name");
        std::string text;
        // Takes the rest of the line, inner spaces included. One space separates it from the name
        // and is dropped; further ones belong to the text. With nothing after the name the field
        // is emptied.
        std::getline(in, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        GameObject& o = shownObject(name);
        auto* field = o.getComponent<engine::InputField>();
        if (!field) throw ScriptError("\"" + name + "\" is not an input field");
        if (field->readOnly) throw ScriptError("\"" + name + "\" is read-only");
        field->setText(text);
    } else if (command == "key") {
        std::string key = word("the key");
        noMore();
        if (!validKey(key)) throw ScriptError("unknown key '" + key + "'");
        world_.input().pressKey(key);
        frames(1);
    } else if (command == "axis") {
        // Axis names may hold spaces ("Mouse X"): the value is the last word.
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 2) throw ScriptError("axis: expected a name and a value");
        double v = coordinate(words.back(), "the axis value");
        std::string name = words[0];
        // "axis Mouse X 0.5" splits into three words: the last is the value, and the others are
        // joined again as "Mouse X".
        for (std::size_t i = 1; i + 1 < words.size(); ++i) name += " " + words[i];
        world_.input().setAxis(name, static_cast<float>(v));
    } else if (command == "pointer") {
        double x = coordinate(word("x"), "x"), y = coordinate(word("y"), "y");
        noMore();
        world_.input().setPointer({x, y});
    } else if (command == "drag") {
        std::string name = word("the object name");
        double x = coordinate(word("x"), "x"), y = coordinate(word("y"), "y");
        noMore();
        GameObject& o = shownObject(name);
        bool draggable = false;
        // DragHandler is looked for in each component by a dynamic cast, and one that implements
        // it is enough.
        for (const auto& c : o.components())
            draggable = draggable || dynamic_cast<engine::DragHandler*>(c.get());
        if (!draggable) throw ScriptError("\"" + name + "\" cannot be dragged");
        // The drag starts where the pointer is now, so a `pointer` line before it chooses the
        // starting point. The three events are queued together, ahead of a single frame.
        glm::vec2 from = world_.input().pointerPosition(), to{x, y};
        world_.queuePointer({QueuedPointerEvent::Kind::BeginDrag, o.handle(), from});
        world_.queuePointer({QueuedPointerEvent::Kind::Drag, o.handle(), to});
        world_.queuePointer({QueuedPointerEvent::Kind::EndDrag, o.handle(), to});
        frames(1);
    } else if (command == "state") {
        noMore();
        // Written as a single line. Bytes that are not valid UTF-8 are replaced; by default the
        // JSON library would throw on them. The flush lets a program reading the output see the
        // line at once.
        out_ << state().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        // Tried last, so an extra command cannot take over a built-in name. `in` stands just after
        // the command word, and the handler reads its own arguments from there.
        out_.flush();
    } else if (!extra_ || !extra_(command, in)) {
        throw ScriptError("unknown command '" + command + "'");
    }
}

// Not a pure query: it empties the log, so a second call right after reports no lines from before
// the first. Hidden objects are left out.
nlohmann::json HeadlessRunner::state() {
    nlohmann::json shown = nlohmann::json::array(), disabled = nlohmann::json::array();
    nlohmann::json texts = nlohmann::json::object();
    for (GameObject* o : world_.objects()) {
        if (!o->activeInHierarchy()) continue;
        shown.push_back(o->name);
        if (auto* b = o->getComponent<engine::Button>(); b && !b->interactable)
            disabled.push_back(o->name);
        // Comes after the lists above, so equal names appear there repeatedly, while `texts` keeps
        // the first of them that has a text.
        if (texts.contains(o->name)) continue;  // the first of equal names, like find
        if (auto* t = o->getComponent<engine::Text>())
            texts[o->name] = t->text;
        else if (auto* f = o->getComponent<engine::InputField>())
            // A password stays masked as the window shows it: the login screen fills in the
            // stored one, which must not reach a script's output.
            texts[o->name] =
                f->password ? std::string(frontend::codepointCount(f->text), '*') : f->text;
    }
    nlohmann::json log = nlohmann::json::array();
    for (const auto& l : log_.lines)
        log.push_back((l.level == engine::LogLevel::Error ? "error: " : "info: ") + l.text);
    log_.clear();
    return {{"scene", world_.sceneName()},
            {"time_scale", world_.clock().timeScale()},
            {"shown", shown},
            {"disabled", disabled},
            {"texts", texts},
            {"saved", saved_ ? saved_() : nlohmann::json::object()},
            {"opened", world_.services().browser->requested()},
            {"log", log}};
}
