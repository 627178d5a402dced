// The machine's monotonic time, with a seam through which tests supply their own.
#pragma once

#include <cstdint>

namespace platform {

// Where time readings and rests come from. The system clock is used unless a test installs
// its own source; a fake source can advance its time when asked to rest.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint64_t milliseconds() = 0;
    virtual std::uint64_t microseconds() = 0;
    virtual void rest(unsigned milliseconds) = 0;
};

// Milliseconds and microseconds since an arbitrary fixed origin; never go backwards.
std::uint64_t tickMilliseconds();
std::uint64_t tickMicroseconds();

// Processor time the calling thread has used, in microseconds: unlike the ticks, it stands
// still while the thread waits for a processor other programs hold.
std::uint64_t threadCpuMicroseconds();

// Gives up the processor: 0 yields the rest of the time slice, more sleeps about that long.
void rest(unsigned milliseconds);

// Installs a source for every reading and rest; null puts the system clock back.
void setTickSource(TickSource* source);

// The calendar time in nanoseconds since 1970, as file times count it.
std::int64_t wallClockNanoseconds();
// Installs a reading of the calendar time for a test; null puts the system's back.
void setWallClock(std::int64_t (*reading)());

} // namespace platform
