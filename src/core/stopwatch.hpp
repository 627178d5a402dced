// A pausable timer on frameClock. Every live stopwatch is registered, so that play can
// freeze and thaw all of them at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class stopwatch {
public:
    stopwatch();
    stopwatch(const stopwatch& other);
    stopwatch& operator=(const stopwatch& other);
    ~stopwatch();

    void start(std::uint32_t duration);
    // The same from a reading of now() taken earlier: many timers started together read the
    // clock once.
    void startAt(std::uint32_t startTime, std::uint32_t duration);
    // Starts when idle; when running past `limit`, takes the new duration with exactly
    // `limit` elapsed.
    void startOrRewind(std::uint32_t duration, std::uint32_t limit);
    void stop() { running = false; }
    void pause();
    void resume();

    std::uint32_t elapsed() const;
    int remaining() const;
    // True once the time is over; the first call that sees it stops the stopwatch.
    bool expired();
    // 1 running, 2 paused while running, -1 once at expiry, 0 otherwise.
    int state();

    std::uint32_t getDuration() const { return duration; }
    bool isRunning() const { return running; }
    bool isPaused() const { return paused; }

    // The reading every stopwatch counts from.
    static std::uint32_t now();
    static void pauseAll();
    static void resumeAll();

private:
    void enrol();

    std::uint32_t startedAt = 0;
    std::uint32_t duration = 0;
    bool running = false;
    std::uint32_t pausedAt = 0;
    bool paused = false;
    // Where this one is in the registry, so that leaving it costs the same for thousands.
    std::size_t slot = 0;
};

// Every live stopwatch, in no set order. Built on first use and never destroyed, so
// stopwatches in other globals may come and go at any time.
std::vector<stopwatch*>& stopwatchRegistry();
