#pragma once
// The real programs for end-to-end tests: a process with pipes, and the headless game driven one
// script line at a time, so the frames go on while a server answers in real time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A program started with pipes on its standard input and output and its errors in a file;
// killed and reaped when dropped.
class Process {
  public:
    Process(std::vector<std::string> argv, bool feedInput, const std::filesystem::path& errors) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (feedInput) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        out_ = out[0];
        if (feedInput) {
            to_ = fdopen(in[1], "w");
        } else {
            close(in[1]);
        }
        if (failed) throw std::runtime_error("cannot start " + argv[0]);
        signal(SIGPIPE, SIG_IGN);
    }
    ~Process() {
        if (to_) std::fclose(to_);  // end of script: the game ends by itself
        if (pid_ > 0 && (!to_ || !exitsWithin(std::chrono::seconds(5)))) {
            ::kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Ends the program at once, as a crash or the phone's system would.
    void kill() {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        std::fflush(to_);
    }
    // The next line of standard output; empty when none comes within `wait`.
    std::string readLine(std::chrono::seconds wait = std::chrono::seconds(20)) {
        const auto deadline = Clock::now() + wait;
        while (true) {
            if (auto nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[65536];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return "";
            pending_.append(buf, static_cast<std::size_t>(n));
        }
    }

  private:
    bool exitsWithin(std::chrono::seconds wait) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    FILE* to_ = nullptr;
    std::string pending_;
};

// The headless game, one script line at a time, so the frames go on while the server answers
// in real time.
class Game {
  public:
    // `flags` follow "--headless"; the game's errors go to `errors`.
    Game(const std::vector<std::string>& flags, const std::filesystem::path& errors)
        : errors_(errors), process_(command(flags), true, errors_) {
        send("frames 1");  // the first screen's first frame, before anyone touches it
    }
    // Against a reference server, from the ready line it printed.
    Game(const json& server, const std::filesystem::path& dataDir)
        : Game(std::vector<std::string>{"--data-dir", dataDir.string(), "--server-base",
                                        server["base"].get<std::string>(), "--ca-file",
                                        server["cert"].get<std::string>()},
               dataDir.parent_path() / "game.err") {}

    void send(const std::string& line) { process_.send(line); }
    void kill() { process_.kill(); }
    json state() {
        send("state");
        const std::string line = process_.readLine();
        if (line.empty()) {
            std::ifstream in(errors_);
            throw std::runtime_error("the game stopped: " +
                                     std::string(std::istreambuf_iterator<char>(in), {}));
        }
        json s = json::parse(line);
        for (const auto& l : s["log"]) log.push_back(l);
        if (s.contains("opened") && !s["opened"].empty()) opened = s["opened"].back();
        return s;
    }
    // Runs `step` until `done` holds for a state; false after `limit` of real time.
    bool until(const std::function<bool(const json&)>& done, int seconds = 20,
               const std::string& step = "frames 1") {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            send(step);
            if (done(state())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool logged(const std::string& fragment) const {
        for (const auto& l : log)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
    // The last address the game asked the browser to open, from its state (the log masks a pay
    // link's token).
    const std::string& lastOpened() const { return opened; }

    std::vector<std::string> log;
    std::string opened;

  private:
    static std::vector<std::string> command(const std::vector<std::string>& flags) {
        std::vector<std::string> argv = {GAME_BINARY, "--headless"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        return argv;
    }
    std::filesystem::path errors_;
    Process process_;
};

inline bool shown(const json& s, const std::string& name) {
    for (const auto& n : s["shown"])
        if (n == name) return true;
    return false;
}

inline std::string textOf(const json& s, const std::string& name) {
    return s["texts"].contains(name) ? s["texts"][name].get<std::string>() : "";
}

inline int savedInt(const json& s, const std::string& key) {
    return s["saved"].contains(key) ? s["saved"][key].get<int>() : 0;
}

}  // namespace e2e
