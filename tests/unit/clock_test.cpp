/*
 * Drives the frame clock and stopwatches from a FakeClock owned by the fixture, so every reading
 * is set by advance calls and not by real time. frameClock reports milliseconds, seconds and
 * microseconds since its reset. A stopwatch counts against a duration, and can be paused, resumed,
 * rewound and polled for a state code. The last tests check that each live stopwatch, copies
 * included, is held once in the registry that stopwatch::pauseAll and resumeAll walk, however the
 * watches are made and in whatever order they leave.
 */
#include "core/clock.hpp"
#include "core/stopwatch.hpp"
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Each test gets a fresh FakeClock, and frameClock and every stopwatch read their time from it.
class ClockTest : public ::testing::Test {
protected:
    FakeClock clock;
};

TEST_F(ClockTest, ReadingsCountFromTheReset) {
    clock.advance(1500);
    EXPECT_EQ(frameClock.elapsedMilliseconds(), 1500u);
    // 1500 ms reads as 1 whole second: seconds are truncated, not rounded.
    EXPECT_EQ(frameClock.elapsedSeconds(), 1u);
    frameClock.reset();
    EXPECT_EQ(frameClock.elapsedMilliseconds(), 0u);
}

TEST_F(ClockTest, MicrosecondDifferencesSurviveTheWrap) {
    // Puts the microsecond reading near the top of its 32-bit range, so the 40 µs advance carries
    // it past the top and the later reading is smaller than the earlier one.
    clock.micros = 0xFFFFFFF0ull + std::uint64_t(clock.millis) * 1000u - 8;
    const std::uint32_t before = frameClock.elapsedMicroseconds();
    clock.advanceMicros(40);
    EXPECT_LT(frameClock.elapsedMicroseconds(), before);
    // Unsigned 32-bit subtraction of the two readings still gives exactly 40.
    EXPECT_EQ(std::uint32_t(frameClock.elapsedMicroseconds() - before), 40u);
}

TEST_F(ClockTest, SecondsDoNotWrapAfterFortyNineDays) {
    // Sixty days of milliseconds is more than 32 bits hold (about 49.7 days), so the seconds must
    // come from a wider count.
    clock.millis += 60ull * 24 * 3600 * 1000;
    EXPECT_EQ(frameClock.elapsedSeconds(), 60ull * 24 * 3600);
}

TEST_F(ClockTest, AStopwatchNeverStartedHasExpired) {
    stopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ClockTest, ExpiresOnlyPastItsDuration) {
    stopwatch watch;
    watch.start(1000);
    clock.advance(1000);
    EXPECT_FALSE(watch.expired());
    // At exactly its duration a stopwatch is not yet expired and has 0 remaining; only the next
    // millisecond expires it.
    EXPECT_EQ(watch.remaining(), 0);
    clock.advance(1);
    EXPECT_TRUE(watch.expired());
    // Expiring also stops it, and expired stays true once it is stopped.
    EXPECT_FALSE(watch.isRunning());
    EXPECT_TRUE(watch.expired());
    // Stopped, it reports its whole duration as elapsed.
    EXPECT_EQ(watch.elapsed(), 1000u);
}

TEST_F(ClockTest, RemainingGoesNegativeWhileRunningPastTheDuration) {
    stopwatch watch;
    watch.start(100);
    clock.advance(150);
    // remaining is signed: duration 100 minus elapsed 150 gives -50.
    EXPECT_EQ(watch.remaining(), -50);
}

TEST_F(ClockTest, StateReportsTheExpiryExactlyOnce) {
    stopwatch watch;
    // The state codes as checked here: 0 idle, 1 running, 2 paused, and -1 from the first poll
    // after expiry only, after which it reads 0.
    EXPECT_EQ(watch.state(), 0);
    watch.start(50);
    EXPECT_EQ(watch.state(), 1);
    watch.pause();
    EXPECT_EQ(watch.state(), 2);
    watch.resume();
    clock.advance(51);
    EXPECT_EQ(watch.state(), -1);
    EXPECT_EQ(watch.state(), 0);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ClockTest, PausedTimeDoesNotCount) {
    stopwatch watch;
    watch.start(1000);
    clock.advance(100);
    watch.pause();
    clock.advance(300);
    watch.pause(); // a second pause keeps the first pause time
    clock.advance(300);
    // Only the 100 ms before the first pause count; the 600 ms spent paused add nothing.
    EXPECT_EQ(watch.elapsed(), 100u);
    EXPECT_FALSE(watch.expired());
    watch.resume();
    clock.advance(50);
    EXPECT_EQ(watch.elapsed(), 150u);
    watch.resume(); // resuming without a pause does nothing
    EXPECT_EQ(watch.elapsed(), 150u);
}

TEST_F(ClockTest, AStopwatchStartedWhilePausedRunsFromTheResume) {
    stopwatch watch;
    // Paused before it is started, the watch holds its start: the 500 ms after start(100) do not
    // count until resume, so elapsed is still 0 then.
    watch.pause();
    clock.advance(500);
    watch.start(100);
    EXPECT_FALSE(watch.expired());
    clock.advance(500);
    watch.resume();
    EXPECT_EQ(watch.elapsed(), 0u);
    EXPECT_FALSE(watch.expired());
}

TEST_F(ClockTest, StartOrRewindKeepsAtMostTheLimitElapsed) {
    stopwatch watch;
    watch.startOrRewind(2000, 100); // idle: a plain start
    clock.advance(80);
    watch.startOrRewind(3000, 100); // under the limit: unchanged
    EXPECT_EQ(watch.elapsed(), 80u);
    EXPECT_EQ(watch.getDuration(), 2000u);
    clock.advance(170);
    // Now 250 ms have passed, over the limit of 100: elapsed is rewound to 100 and the new 3000 ms
    // duration is taken.
    watch.startOrRewind(3000, 100);
    EXPECT_EQ(watch.elapsed(), 100u);
    EXPECT_EQ(watch.getDuration(), 3000u);
}

TEST_F(ClockTest, PauseAllFreezesEveryLiveStopwatchIncludingCopies) {
    stopwatch first;
    first.start(1000);
    // The copy registers itself, so pauseAll reaches it as well as the original.
    stopwatch copy(first);
    stopwatch::pauseAll();
    clock.advance(400);
    stopwatch::resumeAll();
    // Both were paused before any time passed, so neither counts the 400 ms.
    EXPECT_EQ(first.elapsed(), 0u);
    EXPECT_EQ(copy.elapsed(), 0u);
}

TEST_F(ClockTest, TheRegistryHoldsEachLiveStopwatchOnce) {
    const auto& registry = stopwatchRegistry();
    const std::size_t before = registry.size();
    {
        stopwatch a;
        stopwatch b(a);
        stopwatch c;
        c = a; // assignment copies the fields, not the registration
        // Copy construction and assignment leave three registrations; leaving the block removes
        // all three.
        EXPECT_EQ(registry.size(), before + 3);
        EXPECT_EQ(std::count(registry.begin(), registry.end(), &a), 1);
    }
    EXPECT_EQ(registry.size(), before);
}

TEST_F(ClockTest, StopwatchesLeavingInAnyOrderLeaveTheOthersRegistered) {
    const auto& registry = stopwatchRegistry();
    const std::size_t before = registry.size();
    std::vector<std::optional<stopwatch>> watches(6);
    for (auto& watch : watches) {
        watch.emplace();
        watch->start(1000);
    }
    // The last, the first and one in the middle leave.
    for (const std::size_t gone : {std::size_t(5), std::size_t(0), std::size_t(2)})
        watches[gone].reset();
    // Removing from the end, the front and the middle must each take out only its own entry.
    EXPECT_EQ(registry.size(), before + 3);
    stopwatch::pauseAll();
    clock.advance(400);
    stopwatch::resumeAll();
    // Each survivor is still registered once, and pauseAll still reached it.
    for (const std::size_t kept : {std::size_t(1), std::size_t(3), std::size_t(4)}) {
        EXPECT_EQ(std::count(registry.begin(), registry.end(), &*watches[kept]), 1);
        EXPECT_EQ(watches[kept]->elapsed(), 0u);
    }
}

} // namespace
