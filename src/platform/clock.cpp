/*
 * Reads the monotonic, calendar and per-thread CPU clocks and sleeps, routing ticks and rests
 * through an installed TickSource, and calendar readings through an installed function, whenever
 * either is set.
 */
#include "platform/clock.hpp"

#include "platform/lost_display.hpp"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include <atomic>

namespace platform {
namespace {

// Atomics, so a source installed on one thread is seen by readers on others without a lock; a null
// pointer selects the system clock.
std::atomic<TickSource*> installedSource{nullptr};
std::atomic<std::int64_t (*)()> installedWallClock{nullptr};

std::uint64_t monotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 3 s and 250000 ns give 3000250 microseconds.
    return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
}

} // namespace

std::uint64_t tickMilliseconds() {
    if (TickSource* source = installedSource.load())
        return source->milliseconds();
    return monotonicMicroseconds() / 1000u;
}

std::uint64_t tickMicroseconds() {
    if (TickSource* source = installedSource.load())
        return source->microseconds();
    return monotonicMicroseconds();
}

std::int64_t wallClockNanoseconds() {
    if (std::int64_t(*reading)() = installedWallClock.load())
        return reading();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void setWallClock(std::int64_t (*reading)()) {
    installedWallClock.store(reading);
}

std::uint64_t threadCpuMicroseconds() {
    timespec used;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return 0;
    return std::uint64_t(used.tv_sec) * 1000000u + std::uint64_t(used.tv_nsec) / 1000u;
}

void rest(unsigned milliseconds) {
    // A loop that waits for a key or a time meets the display's end here.
    const MainThreadWait resting;
    if (TickSource* source = installedSource.load()) {
        source->rest(milliseconds);
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // Splits the wait into whole seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
    timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep leaves the time still to wait in wait, so the
    // loop sleeps only the remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void setTickSource(TickSource* source) {
    installedSource.store(source);
}

} // namespace platform
