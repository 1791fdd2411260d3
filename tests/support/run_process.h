/*
 * The child gets three pipes as its standard streams. One poll loop in the parent feeds the input
 * and drains both outputs until they close or poll fails or times out, then the child is reaped
 * and its status becomes a single number.
 */
#pragma once
// Runs a program to its end with the given standard input; collects its output and exit code.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

struct ProcessResult {
    // Stays -1 when the pipes could not be made. The child exits with 127 when execv fails, and a
    // death by signal reads as 128 plus the signal, so SIGKILL (9) gives 137.
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline ProcessResult runProcess(const std::vector<std::string>& argv,
                                const std::string& input = "") {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent held its own copy of a write end, the reads below would never see end of
    // file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // A child that exits without reading its input must make write fail, not kill this process;
    // the setting stays for the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    ProcessResult r;
    pollfd fds[3] = {{inPipe[1], POLLOUT, 0}, {outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    if (input.empty()) {
        close(inPipe[1]);
        // poll skips negative descriptors, so -1 marks a finished stream.
        fds[0].fd = -1;
    }
    int open = 2;
    while (open > 0 || fds[0].fd >= 0) {
        if (poll(fds, 3, 120000) <= 0) break;
        if (fds[0].fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(inPipe[1]);
                fds[0].fd = -1;
            }
        }
        for (int i = 1; i < 3; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 1 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}
