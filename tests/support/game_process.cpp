/*
 * Starts and watches processes for end-to-end tests. XServer forks a private Xvfb and learns its
 * display number through a pipe. GameProcess spawns the game with a merged environment and
 * optional redirected output. The free functions open their own X connection per call to find,
 * size-check or close the game's window, closing it before they return, or they poll files the
 * game writes. Each wait is a polling loop against a steady-clock deadline, sleeping 20 to 50 ms
 * between tries.
 */
#include "support/game_process.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "support/quiet_x_errors.hpp"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Builds null-terminated argv and envp arrays whose pointers borrow from the strings passed in,
// with program as argv[0]. A failure to start becomes an exception rather than a pid.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, program.c_str(), actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// Copies the test process's own environment as NAME=value strings.
std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// Searches depth-first from window through its children and returns the first viewable window
// whose name equals title, or 0 when none does.
Window searchTree(Display* display, Window window, const std::string& title) {
    // Only what a player can see: AllegroGL leaves Allegro's own window unmapped beside its own.
    XWindowAttributes attributes{};
    const bool viewable =
        XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    char* name = nullptr;
    if (viewable && XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = searchTree(display, children[i], title);
        // The children array is freed even when a match ends the loop early.
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace

XServer::XServer(const std::vector<std::string>& extraArguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // The server must not outlive a test that crashes before its destructor runs.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // With -displayfd 3, Xvfb picks a free display number and writes it, followed by a
        // newline, to descriptor 3, which is the pipe's write end here.
        dup2(pipeEnds[1], 3);
        // Xvfb's own output and errors are discarded.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        // Without -noreset the server starts over whenever its last client leaves, and a
        // test that starts Allegro again straight after shutting it down meets a connection
        // reset while it does; under load that window is wide enough to hit.
        std::vector<const char*> argv{"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                      "1024x768x24", "-nolisten",  "tcp", "-noreset"};
        for (const std::string& argument : extraArguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        // Reached only when execvp fails.
        _exit(127);
    }
    // Closing the parent's copy of the write end lets read see end-of-file when the child exits
    // without writing anything, as after a failed exec. The constructor then throws.
    close(pipeEnds[1]);
    std::string number;
    char character;
    while (read(pipeEnds[0], &character, 1) == 1 && character != '\n')
        number += character;
    close(pipeEnds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    name = ":" + number;
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    // pid is reset here, so a second stop, or the destructor after a stop, does nothing.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

GameProcess::GameProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& errorPath, const std::string& outputPath) {
    // Entries whose names are given in environment are dropped, so the given values replace them
    // rather than appear twice. For example, DISPLAY=:0 in the test plus {DISPLAY, ":5"} yields
    // only DISPLAY=:5.
    std::vector<std::string> entries;
    for (const std::string& entry : currentEnvironment()) {
        const std::string key = entry.substr(0, entry.find('='));
        if (!environment.count(key))
            entries.push_back(entry);
    }
    for (const auto& [key, value] : environment)
        entries.push_back(key + "=" + value);
    // Without redirections no file actions are passed, so the game inherits the test's standard
    // output and error.
    if (errorPath.empty() && outputPath.empty()) {
        pid = spawn(program, arguments, entries, nullptr);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each file is opened in the child at spawn time, and it is created or truncated.
    if (!errorPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!outputPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions object is destroyed on both the throwing path and the normal path.
    try {
        pid = spawn(program, arguments, entries, &actions);
    } catch (...) {
        posix_spawn_file_actions_destroy(&actions);
        throw;
    }
    posix_spawn_file_actions_destroy(&actions);
}

void GameProcess::signal(int number) {
    // Once the process is reaped its pid may belong to another process, so no signal is sent.
    if (!reaped)
        kill(pid, number);
}

GameProcess::~GameProcess() {
    // A game still running is killed and reaped, so no test leaves it behind.
    if (!reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Polls every 20 ms with WNOHANG until the child is reaped or the deadline passes. A normal exit
// returns its code. An end by signal records killedBy and returns nothing, just as a timeout does.
// After the first reap, every later call returns nothing at once.
std::optional<int> GameProcess::waitForExit(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!reaped) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            if (WIFSIGNALED(status))
                killedBy = WTERMSIG(status);
            return std::nullopt;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

unsigned long findWindow(const std::string& displayName, const std::string& title,
                         std::chrono::seconds limit) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 0;
    const auto deadline = Clock::now() + limit;
    Window found = 0;
    // The tree is searched again every 50 ms, since the game may create or map its window only
    // after this starts.
    while (!found && Clock::now() < deadline) {
        found = searchTree(display, DefaultRootWindow(display), title);
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return found;
}

bool waitForWindowSize(const std::string& displayName, unsigned long window, int width, int height,
                       std::chrono::seconds limit) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    const auto deadline = Clock::now() + limit;
    bool matches = false;
    while (!matches && Clock::now() < deadline) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        matches = attributes.width == width && attributes.height == height;
        if (!matches)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return matches;
}

void closeWindow(const std::string& displayName, unsigned long window) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the close request defined by
    // ICCCM. With an empty event mask, XSendEvent delivers it to the client that created the
    // window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

bool waitForFileText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Rereads the whole file on each try, so the text may appear anywhere in it and may have
        // arrived in any number of writes.
        if (readFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> fileLines(const std::string& path) {
    std::istringstream content(readFile(path));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(content, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> logLines(const std::string& path) {
    // Built once. The prefix must start the line: a parenthesised weekday, month, space-padded
    // day, time and four-digit year, then a colon and a space.
    static const std::regex prefix(
        R"(\((Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3]\d \d{2}:\d{2}:\d{2} \d{4}\): )");
    std::vector<std::string> bodies;
    for (const std::string& line : fileLines(path)) {
        std::smatch match;
        const bool stamped =
            std::regex_search(line, match, prefix, std::regex_constants::match_continuous);
        // A missing prefix is a nonfatal failure, and the whole line is kept as its body, so the
        // result keeps one entry per line of the file.
        EXPECT_TRUE(stamped) << "log line without its time prefix: " << line;
        bodies.push_back(stamped ? match.suffix().str() : line);
    }
    return bodies;
}
