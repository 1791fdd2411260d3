// gameserver: the reference game server as a program.
#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "backend/command_line.h"
#include "backend/game_server.h"

int main(int argc, char** argv) {
    gameserver::CommandLine line;
    try {
        line = gameserver::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gameserver: %s\n%s", e.what(),
                     gameserver::CommandLine::usage().c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(gameserver::CommandLine::usage().c_str(), stdout);
        return 0;
    }

    // Every open connection is a descriptor: take all the system allows this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Blocked before any thread starts, so every thread inherits the mask and the signals
    // reach only the sigwait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        gameserver::GameServer server(line.options);
        server.start();
        std::printf("%s\n", server.readyLine().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop_signals, &signal);
        std::fprintf(stderr, "gameserver: stopping on signal %d\n", signal);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gameserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
