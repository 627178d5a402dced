// Starting other programs: always from an argument vector, never through a shell.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Starts the program at `path` with the given arguments (not counting the program itself)
// and does not wait for it. Its standard input, output and error go to /dev/null, and none
// of this program's other descriptors reach it. Returns false, with errno set, when it could
// not be started.
bool startDetached(const std::string& path, const std::vector<std::string>& arguments);

// A child whose standard input is a pipe from this program; its output goes to /dev/null.
// It is never waited for: closing the pipe (or destroying this) lets it see the end of its
// input and run on by itself.
class ChildProcess {
public:
    // Throws the C string "Stdin pipe creation failed\n" when the pipe cannot be made. A
    // program that cannot be started is no failure: the child is simply not running.
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments);
    // Closes the pipe when still open; never throws.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return pid > 0; }
    // errno of a start that failed, 0 otherwise.
    int startError() const { return spawnError; }

    // Writes every byte, waiting at most `timeoutMs` in all for the child to take them.
    // False when not running, when the child has gone, or when the time ran out.
    bool write(const void* data, std::size_t length, int timeoutMs);
    // True when not running or once the child has ended.
    bool isFinished();
    // Closes this program's end of the pipe; false (errno set) when the close failed.
    bool closeInput();

private:
    pid_t pid = -1;
    int spawnError = 0;
    int input = -1;
    bool ended = false;
};

} // namespace platform
