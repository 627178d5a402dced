#include "platform/lost_display.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

void (*endingToRun)(LostDisplayEnding) = nullptr;
void (*cutShortToRun)() = nullptr;
LostDisplayLimits limits;
pthread_t mainThread;
std::atomic<bool> installed{false};
std::atomic<bool> lost{false};

// The edges of the main thread's outermost display calls crossed so far: even outside one, odd
// inside. Whoever ends the game swaps the count for its own mark, and the main thread crosses
// an edge only by swapping the count it left there: once the finding thread has marked it, the
// main thread finds the mark and stops.
constexpr std::uint64_t endedByMainThread = ~std::uint64_t(0) - 1;
constexpr std::uint64_t endedByFinder = ~std::uint64_t(0);
std::atomic<std::uint64_t> edges{0};
// What the main thread last left in `edges`, and how deep its calls nest: its own alone.
std::uint64_t edgesLeft = 0;
int callDepth = 0;

// The ending's own state: whether it began, when it last moved on, how many files are being
// written over in place, and whether the watchdog decided to cut it short.
std::atomic<bool> endingBegun{false};
// The thread that runs it: only its own steps move it on.
pthread_t endingThread;
std::atomic<bool> endingThreadKnown{false};
std::atomic<std::int64_t> lastMoveNanoseconds{0};
std::atomic<int> openSpans{0};
std::atomic<bool> cutting{false};

constexpr auto waitStep = std::chrono::milliseconds(10);
// A file written over in place takes moments to finish unless its disk is gone.
constexpr auto spanGrace = std::chrono::seconds(5);
// What `cutShort` may take to say what was not done: longer than a log line waits for its
// lock at the end.
constexpr auto cutLineGrace = std::chrono::seconds(3);

std::int64_t nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::int64_t nanoseconds(std::chrono::milliseconds span) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

void sleepFor(std::chrono::nanoseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    timespec wait{time_t(seconds.count()), long((span - seconds).count())};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void stopHere() {
    for (;;)
        pause();
}

void startDetached(void* (*body)(void*)) {
    pthread_t thread;
    pthread_attr_t detached;
    if (pthread_attr_init(&detached) != 0)
        return;
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    (void)pthread_create(&thread, &detached, body, nullptr);
    pthread_attr_destroy(&detached);
}

// Ends the process when saying what was not done takes too long.
void* endAfterCutLine(void*) {
    sleepFor(cutLineGrace);
    _exit(1);
}

// Cuts the ending short once it stops moving on or outlasts its limit, though never in the
// middle of a file written over in place.
void* watchEnding(void*) {
    const std::int64_t began = nanosecondsNow();
    for (;;) {
        sleepFor(waitStep);
        const std::int64_t now = nanosecondsNow();
        if (now - began >= nanoseconds(limits.endingLimit) ||
            now - lastMoveNanoseconds.load() >= nanoseconds(limits.stalledFor))
            break;
    }
    cutting = true;
    const Clock::time_point spansEnd = Clock::now() + spanGrace;
    while (openSpans.load() > 0 && Clock::now() < spansEnd)
        sleepFor(waitStep);
    if (cutShortToRun) {
        startDetached(endAfterCutLine);
        cutShortToRun();
    }
    _exit(1);
}

// Whoever starts the ending first runs it; anyone else stops.
[[noreturn]] void runEnding(LostDisplayEnding how) {
    if (endingBegun.exchange(true))
        stopHere();
    endingThread = pthread_self();
    endingThreadKnown = true;
    lastMoveNanoseconds = nanosecondsNow();
    startDetached(watchEnding);
    if (endingToRun)
        endingToRun(how);
    // A cut under way says what was not done, then ends the process itself.
    if (cutting)
        stopHere();
    _exit(1);
}

bool onMainThread() {
    return installed.load(std::memory_order_acquire) && pthread_equal(pthread_self(), mainThread);
}

// The main thread at an edge of a display call: once the display is gone it ends the game
// there, unless the finding thread took over first; then it lets go of what the call took and
// stops.
void crossEdge(void (*letGo)(void*), void* what) {
    // The main thread runs the ending itself: its waits mark nothing.
    if (edgesLeft == endedByMainThread)
        return;
    const bool ending = lost.load();
    const std::uint64_t next = ending ? endedByMainThread : edgesLeft + 1;
    std::uint64_t expected = edgesLeft;
    if (!edges.compare_exchange_strong(expected, next)) {
        if (letGo)
            letGo(what);
        stopHere();
    }
    edgesLeft = next;
    if (ending)
        runEnding(LostDisplayEnding::saving);
}

// Another thread found the display gone: it waits while the main thread works, which ends the
// game itself at its next edge, takes over a call the main thread stays in, and gives up on a
// main thread that reaches no edge.
[[noreturn]] void endForMainThread() {
    const Clock::time_point lostAt = Clock::now();
    std::uint64_t seen = edges.load();
    Clock::time_point seenSince = lostAt;
    for (;;) {
        std::uint64_t now = edges.load();
        if (now == endedByMainThread || now == endedByFinder)
            stopHere();
        if (now != seen) {
            seen = now;
            seenSince = Clock::now();
        }
        const bool held = now % 2 == 1 && Clock::now() - seenSince >= limits.heldFor;
        const bool stuck = Clock::now() - lostAt >= limits.giveUpAfter;
        if ((held || stuck) && edges.compare_exchange_strong(now, endedByFinder))
            runEnding(held ? LostDisplayEnding::saving : LostDisplayEnding::withoutSaving);
        sleepFor(waitStep);
    }
}

int onDisplayLost(Display*) {
    lost = true;
    if (!onMainThread())
        endForMainThread();
    // The main thread met the loss inside an Xlib call, where it changes nothing: an edge, at
    // which it ends the game unless the finding thread took over first.
    crossEdge(nullptr, nullptr);
    stopHere();
}

} // namespace

void endOnLostDisplay(void (*ending)(LostDisplayEnding), void (*cutShort)(),
                      const LostDisplayLimits& chosen) {
    endingToRun = ending;
    cutShortToRun = cutShort;
    limits = chosen;
    mainThread = pthread_self();
    installed.store(true, std::memory_order_release);
    XSetIOErrorHandler(onDisplayLost);
}

bool lostDisplayEndingRuns() {
    return endingBegun.load();
}

void endingMovedOn() {
    if (endingThreadKnown.load() && pthread_equal(pthread_self(), endingThread))
        lastMoveNanoseconds = nanosecondsNow();
}

KeepWhole::KeepWhole() {
    ++openSpans;
    // Too late: the ending is being cut short, and the file must keep what it holds.
    if (cutting.load()) {
        --openSpans;
        stopHere();
    }
}

KeepWhole::~KeepWhole() {
    --openSpans;
}

DisplayCall::DisplayCall() : DisplayCall(nullptr, nullptr) {}

DisplayCall::DisplayCall(void (*letGo)(void*), void* what) : letGo(letGo), what(what) {
    if (!onMainThread())
        return;
    counted = true;
    if (callDepth++ > 0)
        return;
    outermost = true;
    crossEdge(nullptr, nullptr);
}

DisplayCall::~DisplayCall() {
    if (!counted)
        return;
    --callDepth;
    if (outermost)
        crossEdge(letGo, what);
}

} // namespace platform
