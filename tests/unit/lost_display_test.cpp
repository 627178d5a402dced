// Who ends the game when another thread finds the display gone: the main thread at the edge of
// its next display call, or the finding thread while the main thread stays held inside one,
// never beside the main thread's own work. Each case runs in a child process, which the ending
// ends; a thread of the child calls the installed X handler as Allegro's input thread does.
#include "platform/lost_display.hpp"

// Before Xlib, whose macros clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// What the child's ending saw, written to the parent through the pipe.
int reportFd = -1;
std::atomic<bool> finderStarted{false};
std::atomic<bool> endingRunning{false};
std::atomic<bool> workDone{false};
std::atomic<bool> changedAfterCall{false};
pthread_t childMain;
// Held by the finding thread, as Allegro's input thread holds its lock of the display.
std::mutex displayLock;

void ending() {
    endingRunning = true;
    // A save that takes a while: long enough for a main thread that went on to be seen.
    std::this_thread::sleep_for(500ms);
    std::string seen = pthread_equal(pthread_self(), childMain) ? "main thread" : "finding thread";
    seen += workDone ? ", work done" : ", work unfinished";
    if (changedAfterCall)
        seen += ", changed after its display call";
    if (write(reportFd, seen.data(), seen.size()) != ssize_t(seen.size()))
        _exit(3);
}

// Another thread finds the display gone, holding the display's lock as it does.
std::thread findTheDisplayGone() {
    const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(installed);
    return std::thread([installed] {
        const std::lock_guard<std::mutex> hold(displayLock);
        finderStarted = true;
        installed(nullptr);
    });
}

void waitForFinder() {
    while (!finderStarted)
        std::this_thread::sleep_for(1ms);
}

// Inside a display call, the main thread blocks on the lock the finding thread holds.
void heldInADisplayCall() {
    workDone = true;
    const platform::DisplayCall call;
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    displayLock.lock();
}

// The main thread works on, outside any display call, longer than a held call is waited for;
// then it comes to its next frame.
void slowBetweenFrames() {
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    // Longer than any wait for a held call.
    std::this_thread::sleep_for(3s);
    workDone = true;
    const platform::DisplayCall nextFrame;
}

// The main thread's display call answers only once the ending has begun on the finding thread;
// the main thread then goes on to change what the ending reads, and never reaches a frame.
void leavesACallTheFinderTookOver() {
    std::thread finder;
    workDone = true;
    {
        const platform::DisplayCall call;
        finder = findTheDisplayGone();
        while (!endingRunning)
            std::this_thread::sleep_for(1ms);
    }
    changedAfterCall = true;
    for (;;)
        pause();
}

struct Ended {
    std::optional<int> exitCode;
    std::string report;
    double seconds = 0;
};

Ended runInChild(void (*mainThread)()) {
    int report[2];
    if (pipe(report) != 0)
        return {};
    const auto started = SteadyClock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        reportFd = report[1];
        childMain = pthread_self();
        platform::endOnLostDisplay(ending);
        mainThread();
        _exit(2);
    }
    close(report[1]);
    Ended ended;
    int status = 0;
    // The promise to a player: the game ends within seconds of losing its display.
    while (SteadyClock::now() - started < 10s) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ended.seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    if (!ended.exitCode) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    char part[256];
    pollfd ready{report[0], POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
        const ssize_t got = read(report[0], part, sizeof part);
        if (got <= 0)
            break;
        ended.report.append(part, std::size_t(got));
    }
    close(report[0]);
    return ended;
}

TEST(LostDisplayTest, TheEndingRunsOnlyWhereTheMainThreadChangesNothing) {
    const struct {
        const char* name;
        void (*mainThread)();
        const char* report;
    } cases[] = {
        {"held in a display call", heldInADisplayCall, "finding thread, work done"},
        {"slow between frames", slowBetweenFrames, "main thread, work done"},
        {"leaving a call the finder took over", leavesACallTheFinderTookOver,
         "finding thread, work done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended ended = runInChild(c.mainThread);
        EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
        EXPECT_EQ(ended.report, c.report);
    }
}

} // namespace
