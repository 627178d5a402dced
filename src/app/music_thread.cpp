#include "app/music_thread.hpp"

#include "core/clock.hpp"
#include "media/sound.hpp"
#include "platform/clock.hpp"
#include "platform/threads.hpp"

#include <cstdint>

int pollMusicThread(void* confMutex) {
    auto* mutex = static_cast<Mutex*>(confMutex);
    std::uint32_t lastPoll = frameClock.elapsedMilliseconds();
    while (!mutex->tryToLock()) {
        // Never more than 20 ms, so the thread sees Conf let go within one rest.
        const std::uint32_t passed = frameClock.elapsedMilliseconds() - lastPoll;
        platform::rest(passed > 20 ? 0 : 20 - passed);
        lastPoll = frameClock.elapsedMilliseconds();
        pollMusic();
    }
    mutex->unlock();
    return 0;
}
