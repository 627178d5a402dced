/*
 * A thread body that polls the mutex it is given about every 20 ms, then unlocks it and returns as
 * soon as it can take it.
 */
#include "core/music_thread.hpp"

#include "core/clock.hpp"
#include "platform/clock.hpp"
#include "platform/threads.hpp"

#include <cstdint>

int pollMusicThread(void* confMutex) {
    auto* mutex = static_cast<Mutex*>(confMutex);
    std::uint32_t lastPoll = frameClock.elapsedMilliseconds();
    while (!mutex->tryToLock()) {
        const std::uint32_t passed = frameClock.elapsedMilliseconds() - lastPoll;
        // If 5 ms passed since the last poll, it rests 15 ms; past 20 ms, it rests 0.
        platform::rest(passed > 20 ? 0 : 20 - passed);
        lastPoll = frameClock.elapsedMilliseconds();
        // Stub until the music track lands: nothing to advance yet.
    }
    mutex->unlock();
    return 0;
}
