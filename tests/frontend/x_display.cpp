/*
 * Gives the window tests an X display: a private Xvfb from PATH if one starts, else the one
 * DISPLAY already names. The first call decides and later calls return the same answer. It may set
 * DISPLAY, so it has to run before SDL opens its video.
 */
#include "x_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

std::optional<std::filesystem::path> findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

class Xvfb {
  public:
    ~Xvfb() { stop(); }

    // Starts Xvfb on a display it picks itself (-displayfd), so parallel test programs never
    // collide; returns the display name.
    std::optional<std::string> start(const std::filesystem::path& program, std::string& why) {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "cannot create a pipe for Xvfb";
            return std::nullopt;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes when the test program goes, even when it crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copy of the write end closed, a child that dies gives end of file at
        // once rather than a wait of 15 seconds.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The time limit is per byte, and the newline ends the number: 99 and a newline give :99.
        while (poll(&p, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not start";
            stop();
            return std::nullopt;
        }
        return ":" + number;
    }

  private:
    void stop() {
        // This also covers a failed fork: kill with -1 would signal every process it may.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
};

}  // namespace

bool XDisplay::ensure(std::string& why) {
    static std::optional<bool> ready;
    static std::string reason;
    if (!ready) {
        if (auto program = findProgram("Xvfb")) {
            // Static, so the server runs until the program exits and its destructor stops it.
            static Xvfb server;
            if (auto display = server.start(*program, reason)) {
                setenv("DISPLAY", display->c_str(), 1);
                ready = true;
            }
        }
        if (!ready) {
            const char* display = std::getenv("DISPLAY");
            ready = display && *display;
            if (!*ready && reason.empty())
                reason = "no X server: install Xvfb (package xvfb) or run under xvfb-run";
        }
    }
    // This may hold a reason even when the result is true, if Xvfb failed but DISPLAY was set, so
    // it counts only on false.
    why = reason;
    return *ready;
}
