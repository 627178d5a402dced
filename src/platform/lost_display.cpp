#include "platform/lost_display.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {

void (*endingToRun)(LostDisplayEnding) = nullptr;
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

// A call that lasts this long after the display went away is held, not slow: the main thread
// gets the first chance to end the game itself on leaving it.
constexpr auto heldFor = std::chrono::milliseconds(250);
// A main thread that crosses no edge this long after the loss is stuck where saving would
// race it.
constexpr auto giveUpAfter = std::chrono::seconds(6);
// The ending itself may block on what a stuck main thread holds.
constexpr auto endingLimit = std::chrono::milliseconds(2500);
constexpr auto waitStep = std::chrono::milliseconds(10);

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

// Ends the process when the ending has not ended it in time.
void* cutShort(void*) {
    sleepFor(endingLimit);
    _exit(1);
}

[[noreturn]] void runEnding(LostDisplayEnding how) {
    pthread_t watchdog;
    pthread_attr_t detached;
    if (pthread_attr_init(&detached) == 0) {
        pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
        (void)pthread_create(&watchdog, &detached, cutShort, nullptr);
        pthread_attr_destroy(&detached);
    }
    if (endingToRun)
        endingToRun(how);
    _exit(1);
}

bool onMainThread() {
    return installed.load(std::memory_order_acquire) && pthread_equal(pthread_self(), mainThread);
}

// The main thread at an edge of a display call: once the display is gone it ends the game
// there, unless the finding thread took over first.
void crossEdge() {
    const bool ending = lost.load();
    const std::uint64_t next = ending ? endedByMainThread : edgesLeft + 1;
    std::uint64_t expected = edgesLeft;
    if (!edges.compare_exchange_strong(expected, next))
        stopHere();
    edgesLeft = next;
    if (ending)
        runEnding(LostDisplayEnding::saving);
}

// Another thread found the display gone: it waits while the main thread works, which ends the
// game itself at its next edge, takes over a call the main thread stays in, and gives up on a
// main thread that reaches no edge.
[[noreturn]] void endForMainThread() {
    using Clock = std::chrono::steady_clock;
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
        const bool held = now % 2 == 1 && Clock::now() - seenSince >= heldFor;
        const bool stuck = Clock::now() - lostAt >= giveUpAfter;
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
    crossEdge();
    stopHere();
}

} // namespace

void endOnLostDisplay(void (*ending)(LostDisplayEnding)) {
    endingToRun = ending;
    mainThread = pthread_self();
    installed.store(true, std::memory_order_release);
    XSetIOErrorHandler(onDisplayLost);
}

DisplayCall::DisplayCall() {
    if (!onMainThread())
        return;
    counted = true;
    if (callDepth++ > 0)
        return;
    outermost = true;
    crossEdge();
}

DisplayCall::~DisplayCall() {
    if (!counted)
        return;
    --callDepth;
    if (outermost)
        crossEdge();
}

} // namespace platform
