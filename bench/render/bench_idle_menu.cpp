// What an idle main menu costs the machine: the game itself is started on the main menu in a
// 1280x720 window under a private Xvfb (Mesa's software renderer where there is no GPU), left
// alone for a few seconds, and its process CPU time (all its threads, the renderer's included)
// is divided by the wall time. The menu should stay under a tenth of one core. It is measured
// twice: on a first visit, under the consent panel, and once the consent is given, with the
// 3D preview turning.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_display.h"

namespace {

constexpr double kSettle = 3.0;   // seconds for the window to open and the menu to load
constexpr double kMeasure = 5.0;  // seconds of idle measured
constexpr double kBudget = 0.10;  // of one core

using Clock = std::chrono::steady_clock;

// User and system CPU seconds of the process so far, or a negative value once it is gone.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name is in parentheses and may hold spaces: fields are counted after it.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    if (fields.size() < 13 || fields[0] == "Z") return -1;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);  // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs the game to its end; its exit status, or -1 when it could not be started.
int runToEnd(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GAME_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The idle menu's share of a core, or a negative value when the game ended before it was
// measured.
double measure(const std::string& folder, int& status) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench_idle_menu: fork");
        return -1;
    }
    if (pid == 0) {
        execl(GAME_BINARY, GAME_BINARY, "--scene", "MainMenu", "--data-dir", folder.c_str(),
              "--width", "1280", "--height", "720", static_cast<char*>(nullptr));
        std::perror("bench_idle_menu: exec");
        _exit(127);
    }
    sleepFor(kSettle);
    const double cpuBefore = cpuSeconds(pid);
    const Clock::time_point start = Clock::now();
    sleepFor(kMeasure);
    const double cpuAfter = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    if (cpuBefore < 0 || cpuAfter < 0) return -1;
    return (cpuAfter - cpuBefore) / wall;
}

bool report(const char* what, double share, int status) {
    if (share < 0) {
        std::printf("bench_idle_menu: the game ended before it was measured (status %d)\n", status);
        return false;
    }
    std::printf("idle main menu, 1280x720, %s: %.1f%% of one core over %.1f s (budget %.0f%%)%s\n",
                what, share * 100, kMeasure, kBudget * 100,
                share <= kBudget ? "" : "  OVER BUDGET");
    return true;
}

}  // namespace

int main() {
    std::string why;
    if (!XDisplay::ensure(why)) {
        std::printf("bench_idle_menu: skipped (%s)\n", why.c_str());
        return 0;
    }
    char folder[] = "/tmp/idle-menu-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("bench_idle_menu: mkdtemp");
        return 1;
    }
    const std::string data = folder;
    int status = 0;
    const double consent = measure(data, status);
    bool ok = report("consent panel", consent, status);
    // The consent given in a headless run; the next visit shows the menu with its preview.
    const std::string script = data + "/accept.txt";
    std::ofstream(script) << "frames 3\nclick PrivacyPolicyPan/btn_Accept\nframes 2\n";
    if (ok && runToEnd({GAME_BINARY, "--headless", "--scene", "MainMenu", "--data-dir", data,
                        "--script", script}) != 0) {
        std::printf("bench_idle_menu: the consent could not be given\n");
        ok = false;
    }
    if (ok) ok = report("3D preview turning", measure(data, status), status);
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
