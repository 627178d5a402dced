/*
 * Runs a piece of a test in a forked child and collects how it ended. forkChild opens a pipe,
 * keeps its read end in the ForkedChild and leaves the write end in reportFd for reportToParent to
 * use inside the child. waitForChild polls the child until the guard runs out, killing it then,
 * and afterwards drains whatever the pipe already holds. fillAsAFullTerminal is meant for the
 * child only, since it ends the process when it fails.
 */
#include "support/forked_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

// Set only in the child, by forkChild; in the parent it stays -1.
int reportFd = -1;

} // namespace

ForkedChild forkChild(const std::function<void()>& body) {
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    ForkedChild child{-1, ends[0], std::chrono::steady_clock::now()};
    child.pid = fork();
    if (child.pid == 0) {
        close(ends[0]);
        reportFd = ends[1];
        body();
        _exit(2);
    }
    close(ends[1]);
    return child;
}

void reportToParent(const std::string& text) {
    if (write(reportFd, text.data(), text.size()) != ssize_t(text.size()))
        _exit(3);
}

ChildEnd waitForChild(const ForkedChild& child, std::chrono::seconds guard) {
    ChildEnd ended;
    if (child.pid <= 0)
        return ended;
    int status = 0;
    while (std::chrono::steady_clock::now() - child.started < guard) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
    // Only after a timeout: the kill is followed by a blocking wait, which reaps the child so it
    // leaves no zombie.
    if (!ended.exitCode) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    }
    char part[256];
    // A zero timeout reads only what is already buffered, without blocking; the child has ended by
    // now, so nothing more arrives.
    pollfd ready{child.report, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
        const ssize_t got = read(child.report, part, sizeof part);
        if (got <= 0)
            break;
        ended.report.append(part, std::size_t(got));
    }
    close(child.report);
    return ended;
}

void fillAsAFullTerminal(std::initializer_list<int> descriptors) {
    int ends[2];
    if (pipe(ends) != 0)
        _exit(4);
    // The write end is non-blocking only while filling, so the loop stops when the pipe's buffer
    // is full instead of hanging. Blocking is then restored, so later writes to these descriptors
    // block as on a stuck terminal.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    for (const int descriptor : descriptors)
        dup2(ends[1], descriptor);
}
