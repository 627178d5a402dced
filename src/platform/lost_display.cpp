#include "platform/lost_display.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

void (*endingToRun)() = nullptr;
pthread_t mainThread;
std::atomic<bool> installed{false};
std::atomic<bool> lost{false};
std::atomic<bool> endingStarted{false};

// Edges of the main thread's display calls: even outside one, odd inside. The finding thread
// ends the game only after swapping an odd count for `claimed`, so the main thread either
// left the call first or finds the swap when it leaves and stops there.
constexpr std::uint64_t claimed = ~std::uint64_t(0);
std::atomic<std::uint64_t> displayCalls{0};
// Nested calls count once; only the main thread touches it.
int callDepth = 0;

// A call that lasts this long after the display went away is held, not slow: the main thread
// gets the first chance to end the game itself on leaving it.
constexpr int heldMs = 250;
constexpr int waitStepMs = 10;

[[noreturn]] void stopHere() {
    for (;;)
        pause();
}

[[noreturn]] void endHere() {
    // Whichever thread came second waits for the first to end the process.
    if (endingStarted.exchange(true))
        stopHere();
    if (endingToRun)
        endingToRun();
    _exit(1);
}

bool onMainThread() {
    return installed.load(std::memory_order_acquire) && pthread_equal(pthread_self(), mainThread);
}

// Another thread found the display gone: it waits while the main thread works, which ends the
// game itself at its next display call, and takes over a call the main thread stays in.
[[noreturn]] void endForHeldMainThread() {
    std::uint64_t seen = 0;
    int heldFor = 0;
    for (;;) {
        if (endingStarted.load())
            stopHere();
        std::uint64_t now = displayCalls.load();
        if (now % 2 == 1 && now == seen) {
            heldFor += waitStepMs;
            if (heldFor >= heldMs && displayCalls.compare_exchange_strong(now, claimed))
                endHere();
        } else {
            seen = now;
            heldFor = 0;
        }
        usleep(waitStepMs * 1000);
    }
}

int onDisplayLost(Display*) {
    lost = true;
    if (!onMainThread())
        endForHeldMainThread();
    endHere();
}

} // namespace

void endOnLostDisplay(void (*ending)()) {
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
    if (lost.load())
        endHere();
    displayCalls.fetch_add(1);
}

DisplayCall::~DisplayCall() {
    if (!counted)
        return;
    --callDepth;
    if (!outermost)
        return;
    std::uint64_t inside = displayCalls.load();
    if (!displayCalls.compare_exchange_strong(inside, inside + 1))
        stopHere();
    if (lost.load())
        endHere();
}

} // namespace platform
