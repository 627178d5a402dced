#include "platform/lost_display.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

void (*endingToRun)() = nullptr;
pthread_t mainThread;
std::atomic<bool> lost{false};
std::atomic<bool> endingStarted{false};

// The main thread reaches its next frame within a few of them; one held in the display by a
// lock of Allegro's or Xlib's, which the finding thread holds, never does.
constexpr int mainThreadWaitMs = 2000;
constexpr int waitStepMs = 10;

[[noreturn]] void endHere() {
    // Whichever thread came second waits for the first to end the process.
    if (endingStarted.exchange(true)) {
        for (;;)
            pause();
    }
    if (endingToRun)
        endingToRun();
    _exit(1);
}

int onDisplayLost(Display*) {
    lost = true;
    if (!pthread_equal(pthread_self(), mainThread)) {
        for (int waited = 0; waited < mainThreadWaitMs; waited += waitStepMs)
            usleep(waitStepMs * 1000);
    }
    endHere();
}

} // namespace

void endOnLostDisplay(void (*ending)()) {
    endingToRun = ending;
    mainThread = pthread_self();
    XSetIOErrorHandler(onDisplayLost);
}

void endIfDisplayLost() {
    if (lost.load(std::memory_order_relaxed))
        endHere();
}

} // namespace platform
