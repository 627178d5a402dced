// Who ends the game when another thread finds the display gone, and with what saved: the main
// thread at the edge of its next display call or wait, or the finding thread while the main
// thread stays held inside one (beside nothing of the main thread's but that call); and, when
// the main thread reaches no such place, the finding thread without the saves, within seconds.
// The ending runs once, however it waits, and is cut short only when it stops moving on or
// outlasts its limit, never in the middle of a file written over in place. Each case runs in a
// child process, which the ending ends; a thread of the child calls the installed X handler as
// Allegro's input thread does.
#include "platform/clock.hpp"
#include "platform/lost_display.hpp"
#include "platform/threads.hpp"
#include "support/forked_child.hpp"

// Before Xlib, whose macros clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::atomic<bool> finderStarted{false};
std::atomic<bool> endingRunning{false};
std::atomic<int> endings{0};
std::atomic<bool> workDone{false};
std::atomic<bool> changedAfterCall{false};
pthread_t childMain;
// Held by the finding thread, as Allegro's input thread holds its lock of the display.
std::mutex displayLock;
// What the ending needs after its report, as a save needs the log.
std::mutex endingNeeds;

// What the ending needs, as its log lines do: a lock other threads take too.
Mutex sharedLock;
// What the case's ending does after its report, before it finishes.
void (*endingWork)() = nullptr;

void ending(platform::LostDisplayEnding how) {
    endingRunning = true;
    ++endings;
    // It waits as the game's ending does: a rest, a save that takes a while (long enough for a
    // main thread that went on to be seen), and the lock it shares with other threads.
    platform::rest(1);
    std::this_thread::sleep_for(500ms);
    sharedLock.lock();
    sharedLock.unlock();
    std::string seen = pthread_equal(pthread_self(), childMain) ? "main thread" : "finding thread";
    seen += how == platform::LostDisplayEnding::saving ? ", saving" : ", not saving";
    seen += workDone ? ", work done" : ", work unfinished";
    if (changedAfterCall)
        seen += ", changed after its display call";
    // Two endings would save the same files at once.
    if (endings > 1)
        seen += ", ended twice";
    reportToParent(seen);
    if (endingWork)
        endingWork();
    reportToParent(", finished");
}

void cutShort() {
    reportToParent(", cut short");
}

// Another thread finds the display gone, after a while, holding the display's lock as it does.
std::thread findTheDisplayGone(std::chrono::milliseconds after = 0ms) {
    const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(installed);
    return std::thread([installed, after] {
        std::this_thread::sleep_for(after);
        const std::lock_guard<std::mutex> hold(displayLock);
        finderStarted = true;
        installed(nullptr);
    });
}

void waitForFinder() {
    while (!finderStarted)
        std::this_thread::sleep_for(1ms);
}

[[noreturn]] void stayForGood() {
    for (;;)
        pause();
}

// Inside a display call, the main thread blocks on the lock the finding thread holds.
void heldInADisplayCall() {
    workDone = true;
    const platform::DisplayCall call;
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    displayLock.lock();
}

// The same, a display call inside another: the inner one does not count as leaving.
void heldInANestedCall() {
    workDone = true;
    const platform::DisplayCall outer;
    const platform::DisplayCall inner;
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    displayLock.lock();
}

// The main thread waits for a lock of the game's own that the finding thread holds.
void waitingForALock() {
    workDone = true;
    static Mutex held;
    std::atomic<bool> taken{false};
    std::thread finder([&] {
        held.lock();
        taken = true;
        const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(installed);
        installed(nullptr);
    });
    while (!taken)
        std::this_thread::sleep_for(1ms);
    held.lock();
}

// The main thread works on outside any display call, longer than a held call is waited for
// but not as long as a stuck one; then it comes to its next frame.
void slowBetweenFrames() {
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    std::this_thread::sleep_for(4500ms);
    workDone = true;
    const platform::DisplayCall nextFrame;
}

// A modal loop that waits for a key no display will ever send.
void waitingForAKey() {
    workDone = true;
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    for (;;)
        platform::rest(1);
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
    stayForGood();
}

// The main thread never reaches a display call or a wait again (a call into the display left
// unmarked, a loop with neither): saving would race whatever it is doing.
void stuckOutsideAnyCall() {
    workDone = true;
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    stayForGood();
}

// The same, holding what the ending needs: the ending is cut short.
void stuckHoldingWhatTheEndingNeeds() {
    workDone = true;
    endingNeeds.lock();
    endingWork = [] { const std::lock_guard<std::mutex> needed(endingNeeds); };
    std::thread finder = findTheDisplayGone();
    waitForFinder();
    stayForGood();
}

// The main thread leaves a display call soon after the loss, before the finding thread takes
// it over, and so ends the game itself outside any call, where the ending's own rest and its
// wait for a lock another thread holds a moment must not start it again.
void leavesACallSoonAfterTheLoss() {
    workDone = true;
    {
        const platform::DisplayCall call;
        findTheDisplayGone().detach();
        waitForFinder();
        std::thread([] {
            sharedLock.lock();
            std::this_thread::sleep_for(1000ms);
            sharedLock.unlock();
        }).detach();
        std::this_thread::sleep_for(20ms);
    }
    stayForGood();
}

// The main thread waits for the lock the ending needs, which another thread holds until the
// ending has begun: the finding thread takes the wait over, and the main thread, getting the
// lock after all, must let go of it for the ending.
void waitingForTheLockTheEndingNeeds() {
    workDone = true;
    std::atomic<bool> taken{false};
    std::thread([&taken] {
        sharedLock.lock();
        taken = true;
        while (!endingRunning)
            std::this_thread::sleep_for(1ms);
        sharedLock.unlock();
    }).detach();
    while (!taken)
        std::this_thread::sleep_for(1ms);
    // Found once the main thread waits.
    findTheDisplayGone(100ms).detach();
    sharedLock.lock();
    stayForGood();
}

// Held in a display call, while the ending's saves each take longer than half the stall limit
// and, together, longer than it: a slow ending that moves on is no stuck one.
void heldWhileEachSaveWaitsOnADisk() {
    endingWork = [] {
        // As the report's line moves it on.
        platform::endingMovedOn();
        for (int save = 0; save < 3; ++save) {
            std::this_thread::sleep_for(2500ms);
            platform::endingMovedOn();
        }
    };
    heldInADisplayCall();
}

// An ending that moves on for ever still ends at its limit.
void heldWhileTheSavesNeverEnd() {
    endingWork = [] {
        for (;;) {
            std::this_thread::sleep_for(500ms);
            platform::endingMovedOn();
        }
    };
    heldInADisplayCall();
}

// The ending is stuck while it writes a file over in place: it is cut short once the file is
// whole, not before.
void heldWhileAFileIsWrittenOverInPlace() {
    endingWork = [] {
        {
            const platform::KeepWhole whole;
            std::this_thread::sleep_for(3000ms);
            reportToParent(", whole");
        }
        stayForGood();
    };
    heldInADisplayCall();
}

// Held in a display call, while the ending stays stuck and another thread keeps moving on (a
// thread that logs or saves beside the ending): that says nothing of the ending's progress.
void heldWhileAnotherThreadMovesOn() {
    endingWork = stayForGood;
    std::thread([] {
        for (;;) {
            platform::endingMovedOn();
            std::this_thread::sleep_for(1ms);
        }
    }).detach();
    heldInADisplayCall();
}

// Shorter than the game's, where a stuck ending is what the case is about.
platform::LostDisplayLimits limits = [] {
    platform::LostDisplayLimits shorter;
    shorter.stalledFor = 2s;
    shorter.endingLimit = 7s;
    return shorter;
}();

// A loaded machine can hold a thread up for a second: a call left 20 ms after the loss must
// still count as left soon, 4.5 s of work between frames as slow, not stuck, and each slow save
// as a step on.
platform::LostDisplayLimits leftSoon = [] {
    platform::LostDisplayLimits patient = limits;
    patient.heldFor = 5s;
    return patient;
}();
platform::LostDisplayLimits slowNotStuck = [] {
    platform::LostDisplayLimits patient = limits;
    patient.giveUpAfter = 15s;
    return patient;
}();
// Saves of 2.5 s each, well over half this stall limit and well under all of it.
platform::LostDisplayLimits slowDisk = [] {
    platform::LostDisplayLimits patient = limits;
    patient.stalledFor = 4s;
    patient.endingLimit = 15s;
    return patient;
}();

ForkedChild startChild(void (*mainThread)(), const platform::LostDisplayLimits& chosen = limits) {
    return forkChild([mainThread, chosen] {
        childMain = pthread_self();
        platform::endOnLostDisplay(ending, cutShort, chosen);
        mainThread();
    });
}

// A guard against an ending that never ends: each case's ending is over within its limits.
constexpr auto childGuard = 20s;

TEST(LostDisplayTest, TheGameEndsOnceAndSavesOnlyWhereTheMainThreadChangesNothing) {
    const struct {
        const char* name;
        void (*mainThread)();
        const char* report;
        const platform::LostDisplayLimits& chosen = limits;
    } cases[] = {
        {"held in a display call", heldInADisplayCall,
         "finding thread, saving, work done, finished"},
        {"held in a nested display call", heldInANestedCall,
         "finding thread, saving, work done, finished"},
        // The main thread may meet the loss on entering the wait, or be held in it.
        {"waiting for a lock", waitingForALock, "* thread, saving, work done, finished"},
        {"slow between frames", slowBetweenFrames, "main thread, saving, work done, finished",
         slowNotStuck},
        {"waiting for a key", waitingForAKey, "main thread, saving, work done, finished"},
        {"leaving a call the finder took over", leavesACallTheFinderTookOver,
         "finding thread, saving, work done, finished"},
        {"leaving a call soon after the loss", leavesACallSoonAfterTheLoss,
         "main thread, saving, work done, finished", leftSoon},
        {"waiting for the lock the ending needs", waitingForTheLockTheEndingNeeds,
         "finding thread, saving, work done, finished"},
        {"stuck outside any call", stuckOutsideAnyCall,
         "finding thread, not saving, work done, finished"},
        {"stuck holding what the ending needs", stuckHoldingWhatTheEndingNeeds,
         "finding thread, not saving, work done, cut short"},
        {"each save waits on a disk", heldWhileEachSaveWaitsOnADisk,
         "finding thread, saving, work done, finished", slowDisk},
        {"the saves never end", heldWhileTheSavesNeverEnd,
         "finding thread, saving, work done, cut short"},
        {"a file written over in place", heldWhileAFileIsWrittenOverInPlace,
         "finding thread, saving, work done, whole, cut short"},
    };
    // Side by side: the slow cases take seconds each.
    std::vector<ForkedChild> children;
    for (const auto& c : cases)
        children.push_back(startChild(c.mainThread, c.chosen));
    for (std::size_t k = 0; k < children.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const ChildEnd ended = waitForChild(children[k], childGuard);
        EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
        std::string report = ended.report;
        if (cases[k].report[0] == '*')
            report.replace(0, report.find(' '), "*");
        EXPECT_EQ(report, cases[k].report);
    }
}

TEST(LostDisplayTest, OnlyTheEndingsOwnStepsKeepAStuckEndingGoing) {
    // The ending's whole limit lies far beyond the guard: only the stall can cut it in time.
    platform::LostDisplayLimits stallOnly = limits;
    stallOnly.endingLimit = std::chrono::hours(1);
    const ChildEnd ended =
        waitForChild(startChild(heldWhileAnotherThreadMovesOn, stallOnly), childGuard);
    EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
    EXPECT_EQ(ended.report, "finding thread, saving, work done, cut short");
}

} // namespace
