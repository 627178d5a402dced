/*
 * Measures time since reset against the platform's tick, keeping the start as a 64-bit reading so
 * that only the returned difference is narrowed.
 */
#include "core/clock.hpp"

#include "platform/clock.hpp"

Clock frameClock;

void Clock::reset() { startedAt = platform::tickMilliseconds(); }

std::uint32_t Clock::elapsedMilliseconds() const {
    return std::uint32_t(platform::tickMilliseconds() - startedAt);
}

std::uint32_t Clock::elapsedMicroseconds() const {
    // The start is in milliseconds, so it is scaled by 1000 before it is taken from the
    // microsecond tick.
    return std::uint32_t(platform::tickMicroseconds() - startedAt * 1000u);
}

std::uint64_t Clock::elapsedSeconds() const {
    return (platform::tickMilliseconds() - startedAt) / 1000u;
}
