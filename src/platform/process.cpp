#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

extern char** environ;

namespace platform {
namespace {

// File actions every child gets: the given standard input (or /dev/null), output and error to
// /dev/null, and nothing else of ours (log files, sockets) left open in it.
class SpawnActions {
public:
    explicit SpawnActions(int standardInput) {
        posix_spawn_file_actions_init(&actions);
        if (standardInput >= 0)
            posix_spawn_file_actions_adddup2(&actions, standardInput, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

// The game ignores SIGPIPE; a child gets the default action back, as any program expects.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes; }

private:
    posix_spawnattr_t attributes;
};

// Returns 0 or the error number of the failed start.
int spawn(pid_t& child, const std::string& path, const std::vector<std::string>& arguments,
          int standardInput) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    SpawnActions actions(standardInput);
    const SpawnAttributes attributes;
    return posix_spawn(&child, path.c_str(), actions.get(), attributes.get(), argv.data(), environ);
}

// Writing to a child that has gone raises SIGPIPE, which ends a program that does not ignore
// it (the game does; a tool using this layer may not): keep it blocked for the write and take a
// SIGPIPE of our own making off the thread before unblocking.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    }
    ~SigpipeBlocked() {
        if (raised && !wasPending) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

    bool raised = false;

private:
    sigset_t pipeSignal;
    sigset_t previous;
    bool wasPending = false;
};

} // namespace

bool startDetached(const std::string& path, const std::vector<std::string>& arguments) {
    pid_t child;
    const int status = spawn(child, path, arguments, -1);
    if (status != 0) {
        errno = status;
        return false;
    }
    return true;
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw "Stdin pipe creation failed\n";
    // The child's end is dup'ed onto its standard input, which drops close-on-exec there.
    spawnError = spawn(pid, path, arguments, ends[0]);
    close(ends[0]);
    if (spawnError != 0) {
        pid = -1;
        close(ends[1]);
        return;
    }
    input = ends[1];
    // Writes wait through poll, so a child that does not read cannot hold the game up.
    fcntl(input, F_SETFL, fcntl(input, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    closeInput();
}

bool ChildProcess::write(const void* data, std::size_t length, int timeoutMs) {
    if (!running() || input < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    SigpipeBlocked blocked;
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(input, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= std::size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            blocked.raised = true;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd wait{input, POLLOUT, 0};
        if (poll(&wait, 1, int(left.count())) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool ChildProcess::isFinished() {
    if (!running() || ended)
        return true;
    int status;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended;
}

bool ChildProcess::closeInput() {
    if (input < 0)
        return true;
    const int handle = input;
    input = -1;
    return close(handle) == 0;
}

} // namespace platform
