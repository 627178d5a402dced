/*
 * Runs pollMusicThread against a clock whose rests block until the test releases them, so the
 * thread advances one rest at a time. SteppedClock installs itself as the tick source, records the
 * length of each rest and hands out one pass per letOneRestPass. slowPoll is hooked onto the
 * recording output and advances the fake time by pollTakes during each poll. The test checks that
 * the wait after a poll is 20 ms less the poll's time, never below zero, and that unlocking the
 * mutex handed to the thread makes it poll once more and end.
 */
#include "app/music_thread.hpp"

#include "core/clock.hpp"
#include "media/data_file.hpp"
#include "media/music_track.hpp"
#include "media/sound.hpp"
#include "platform/clock.hpp"
#include "platform/threads.hpp"
#include "support/recording_sound_output.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <aldumb.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A clock whose rests block until the test lets them pass, so the thread moves in steps.
class SteppedClock : public platform::TickSource {
public:
    SteppedClock() {
        platform::setTickSource(this);
        frameClock.reset();
    }
    ~SteppedClock() override {
        platform::setTickSource(nullptr);
        frameClock.reset();
    }

    std::uint64_t milliseconds() override {
        std::lock_guard<std::mutex> lock(mutex);
        return now;
    }
    std::uint64_t microseconds() override { return milliseconds() * 1000; }
    // Records the wait, wakes any awaitRest caller, then blocks until a pass is granted and uses
    // it up, so each pass lets exactly one rest end.
    void rest(unsigned milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex);
        rests.push_back(milliseconds);
        changed.notify_all();
        changed.wait(lock, [this] { return passes > 0; });
        --passes;
    }

    void advance(unsigned milliseconds) {
        std::lock_guard<std::mutex> lock(mutex);
        now += milliseconds;
    }
    // Waits until the thread has entered its nth rest; that rest's wait.
    unsigned awaitRest(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return rests.size() >= n; });
        return rests[n - 1];
    }
    void letOneRestPass() {
        std::lock_guard<std::mutex> lock(mutex);
        ++passes;
        changed.notify_all();
    }
    std::size_t restCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return rests.size();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t now = 7000;
    int passes = 0;
    std::vector<unsigned> rests;
};

// Global because slowPoll is a plain function pointer and can reach the clock no other way.
SteppedClock* steppedClock = nullptr;
unsigned pollTakes = 0;
void slowPoll() {
    steppedClock->advance(pollTakes);
}

TEST(MusicThreadTest, PollsAbout20MsApartAndEndsWithinOneRestOfTheRelease) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    dumb_register_dat_it(DUMB_DAT_IT);
    TempFolder folder;
    writeDatafile(folder / "music.dat", {datafileFolder("music", {moduleObject("a.it", "a")})});
    gameData.setFileName(folder / "music.dat");
    ASSERT_TRUE(gameData.load());
    RecordingSoundOutput output;
    musicTrack = new MusicTrack();
    ASSERT_TRUE(playMusic("a", 1.0f));

    SteppedClock stepped;
    steppedClock = &stepped;
    output.onPoll = &slowPoll;
    Mutex confMutex;
    // The test holds this mutex while the thread runs; unlocking it is what makes the thread
    // finish.
    confMutex.lock();
    Thread thread(&pollMusicThread, &confMutex);

    EXPECT_EQ(stepped.awaitRest(1), 20u);
    EXPECT_EQ(output.countEvents("poll"), 0);
    // How long a poll takes against the wait before the next one.
    const struct {
        unsigned pollTakes, wait;
    } rounds[] = {{0, 20}, {7, 13}, {20, 0}, {25, 0}, {3, 17}};
    std::size_t restsSoFar = 1;
    for (const auto& round : rounds) {
        pollTakes = round.pollTakes;
        stepped.letOneRestPass();
        // Every pass ends one rest, after which the thread polls once and enters the next rest, so
        // polls trail rests by one.
        EXPECT_EQ(stepped.awaitRest(++restsSoFar), round.wait) << round.pollTakes;
        EXPECT_EQ(output.countEvents("poll"), int(restsSoFar) - 1);
    }

    // Released during a rest: one more poll after it, then the thread ends without resting.
    confMutex.unlock();
    stepped.letOneRestPass();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Spin with a ten-second deadline, so a thread that never ends fails the test instead of
    // hanging it.
    while (!thread.isDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(thread.isDone());
    EXPECT_EQ(thread.result(), 0);
    EXPECT_EQ(stepped.restCount(), restsSoFar);
    EXPECT_EQ(output.countEvents("poll"), int(restsSoFar));
    EXPECT_TRUE(confMutex.tryToLock()) << "the thread must let go of the mutex again";
    confMutex.unlock();

    output.onPoll = nullptr;
    steppedClock = nullptr;
    shutdownSound();
    gameData.unloadAll();
}

} // namespace
