// The game's one time base and the pausable timer built on it.
#pragma once

#include <cstdint>

class Clock {
public:
    Clock() { reset(); }

    void reset();
    // Milliseconds since reset, in 32 bits: differences survive the wrap after 49 days.
    std::uint32_t elapsedMilliseconds() const;
    // A finer reading whose origin differs from the millisecond one: use only differences.
    std::uint32_t elapsedMicroseconds() const;
    std::uint64_t elapsedSeconds() const;

private:
    std::uint64_t startedAt;
};

extern Clock frameClock;
