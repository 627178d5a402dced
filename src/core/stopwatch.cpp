/*
 * Keeps every live stopwatch in one registry so that pauseAll and resumeAll reach them all; each
 * measures frameClock milliseconds from startedAt, and resuming moves startedAt forward by the
 * paused span, so paused time never counts.
 */
#include "core/stopwatch.hpp"

#include "core/clock.hpp"

std::vector<stopwatch*>& stopwatchRegistry() {
    static auto* registry = new std::vector<stopwatch*>;
    return *registry;
}

void stopwatch::enrol() {
    auto& registry = stopwatchRegistry();
    slot = registry.size();
    registry.push_back(this);
}

stopwatch::stopwatch() {
    enrol();
}

stopwatch::stopwatch(const stopwatch& other)
    : startedAt(other.startedAt), duration(other.duration), running(other.running),
      pausedAt(other.pausedAt), paused(other.paused) {
    enrol();
}

// Copies only the timing state; this watch keeps its own registry slot, while the copy constructor
// enrols a new one.
stopwatch& stopwatch::operator=(const stopwatch& other) {
    startedAt = other.startedAt;
    duration = other.duration;
    running = other.running;
    pausedAt = other.pausedAt;
    paused = other.paused;
    return *this;
}

stopwatch::~stopwatch() {
    // The last one takes this one's place.
    auto& registry = stopwatchRegistry();
    // When this watch is itself the last, it writes itself into its own slot and is then popped,
    // which still works.
    stopwatch* last = registry.back();
    registry[slot] = last;
    last->slot = slot;
    registry.pop_back();
}

std::uint32_t stopwatch::now() {
    return frameClock.elapsedMilliseconds();
}

void stopwatch::start(std::uint32_t newDuration) {
    startAt(now(), newDuration);
}

void stopwatch::startAt(std::uint32_t startTime, std::uint32_t newDuration) {
    startedAt = startTime;
    running = true;
    duration = newDuration;
    // Started during a pause, the time counts from the resume, not from the old pause.
    if (paused)
        pausedAt = startedAt;
}

void stopwatch::startOrRewind(std::uint32_t newDuration, std::uint32_t limit) {
    if (!running) {
        start(newDuration);
        return;
    }
    // Example: limit 200 with 500 ms elapsed moves startedAt to 200 ms before the reference;
    // within the limit, even the new duration is ignored.
    if (elapsed() > limit) {
        const std::uint32_t reference = paused ? pausedAt : now();
        duration = newDuration;
        startedAt = reference - limit;
    }
}

void stopwatch::pause() {
    if (!paused) {
        paused = true;
        pausedAt = now();
    }
}

void stopwatch::resume() {
    if (paused) {
        paused = false;
        // Example: paused at 1000 and resumed at 1300 moves startedAt 300 ms later.
        startedAt += now() - pausedAt;
    }
}

std::uint32_t stopwatch::elapsed() const {
    const std::uint32_t reference = paused ? pausedAt : now();
    if (running && startedAt <= reference)
        return reference - startedAt;
    return duration;
}

int stopwatch::remaining() const {
    return int(duration) - int(elapsed());
}

bool stopwatch::expired() {
    // While paused, expiry is only reported; running stays set until a call after the resume.
    if (paused)
        return !running || std::uint32_t(pausedAt - startedAt) > duration;
    if (running && std::uint32_t(now() - startedAt) <= duration)
        return false;
    running = false;
    return true;
}

int stopwatch::state() {
    if (paused)
        return running && std::uint32_t(pausedAt - startedAt) <= duration ? 2 : 0;
    if (!running)
        return 0;
    if (std::uint32_t(now() - startedAt) <= duration)
        return 1;
    running = false;
    return -1;
}

void stopwatch::pauseAll() {
    for (stopwatch* watch : stopwatchRegistry())
        watch->pause();
}

void stopwatch::resumeAll() {
    for (stopwatch* watch : stopwatchRegistry())
        watch->resume();
}
