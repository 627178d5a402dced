// Playing the real binary as a player would: on its own X server, closed through its window.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A private Xvfb, so e2e tests never see each other's windows.
class XServer {
public:
    // `extraArguments` go to Xvfb (e.g. "-extension", "GLX" for a server without OpenGL).
    explicit XServer(const std::vector<std::string>& extraArguments = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return name; }
    // Ends the server under its clients, as a logout or a crash of the server does.
    void stop();

private:
    pid_t pid = -1;
    std::string name;
};

class GameProcess {
public:
    // Starts `program` with the arguments; `environment` adds to or replaces the test's own.
    // With `errorPath` (`outputPath`), its standard error (output) goes to that file.
    GameProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::string& errorPath = "", const std::string& outputPath = "");
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The exit code, or nothing when it is still running after the wait (or was killed).
    std::optional<int> waitForExit(std::chrono::seconds limit);
    // Sends the signal, as `kill` or a terminal would.
    void signal(int number);
    // The signal that ended it, once waitForExit saw it end by one; 0 otherwise.
    int endingSignal() const { return killedBy; }

private:
    pid_t pid = -1;
    bool reaped = false;
    int killedBy = 0;
};

// The first top-level window with this title on the display, waiting up to `limit`; 0 if none.
unsigned long findWindow(const std::string& display, const std::string& title,
                         std::chrono::seconds limit);
// Waits until the window has the size (a new window may first show another); false after `limit`.
bool waitForWindowSize(const std::string& display, unsigned long window, int width, int height,
                       std::chrono::seconds limit);
// Asks the window to close as a window manager would (WM_DELETE_WINDOW).
void closeWindow(const std::string& display, unsigned long window);

// Polls until the file contains the text; false after `limit`.
bool waitForFileText(const std::string& path, const std::string& text, std::chrono::seconds limit);

// Lines of a file without their line ends.
std::vector<std::string> fileLines(const std::string& path);

// Lines of a game log with their time prefix checked (a test failure where one is missing or
// malformed) and removed.
std::vector<std::string> logLines(const std::string& path);
