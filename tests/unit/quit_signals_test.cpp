/*
 * Checks that catchQuitSignals stacks. Each call sets its own flag on SIGINT, SIGTERM or SIGHUP
 * over whatever handler was installed. releaseQuitSignals puts back the handler found by the
 * latest catch, and forgetQuitSignals drops the latest catch without touching the current handler.
 * foreignHandler counts its calls and stands for a library's handler between two catches.
 */
#include "platform/quit_signals.hpp"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The flags given to the outer and inner catch; only the one whose handler ran becomes true.
std::atomic<bool> outerFlag{false};
std::atomic<bool> innerFlag{false};
int foreignCalls = 0;

void foreignHandler(int) {
    ++foreignCalls;
}

TEST(QuitSignalsTest, EachSignalSetsTheFlagAndReleasingPutsBackWhatWasThere) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        outerFlag = false;
        innerFlag = false;
        foreignCalls = 0;
        struct sigaction original {};
        sigaction(number, nullptr, &original);
        platform::catchQuitSignals(outerFlag);
        // A library's handler in between, as Allegro installs its own.
        const auto before = signal(number, foreignHandler);
        platform::catchQuitSignals(innerFlag);
        // Only the innermost catch sees the signal; the foreign handler it replaced is not called.
        raise(number);
        EXPECT_TRUE(innerFlag);
        EXPECT_FALSE(outerFlag);

        platform::releaseQuitSignals();
        // Release restored the foreign handler, so this raise counts once and sets no flag.
        raise(number);
        EXPECT_EQ(foreignCalls, 1);
        signal(number, before);
        raise(number);
        EXPECT_TRUE(outerFlag);

        platform::releaseQuitSignals();
        struct sigaction after {};
        sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, original.sa_handler);
    }
}

TEST(QuitSignalsTest, ForgettingACatchLeavesWhatALibraryPutBackOnItsExit) {
    outerFlag = false;
    innerFlag = false;
    foreignCalls = 0;
    struct sigaction original {};
    sigaction(SIGTERM, nullptr, &original);
    platform::catchQuitSignals(outerFlag);
    struct sigaction ours {};
    sigaction(SIGTERM, nullptr, &ours);
    // A library starts over ours and puts back what it found when it exits.
    struct sigaction found {};
    struct sigaction foreign {};
    foreign.sa_handler = foreignHandler;
    sigaction(SIGTERM, &foreign, &found);
    platform::catchQuitSignals(innerFlag);
    sigaction(SIGTERM, &found, nullptr);

    // The library has already put the outer handler back, so forgetting the inner catch must leave
    // it in place and the signal reaches outerFlag.
    platform::forgetQuitSignals();
    raise(SIGTERM);
    EXPECT_EQ(foreignCalls, 0);
    EXPECT_TRUE(outerFlag);
    EXPECT_FALSE(innerFlag);

    platform::releaseQuitSignals();
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, original.sa_handler);
    EXPECT_EQ(ours.sa_handler, found.sa_handler);
}

// The child exits 3 if the first signal set no flag and 4 if the second raise returned; only a
// death by SIGTERM passes.
TEST(QuitSignalsTest, ASecondSignalWhileQuittingEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            std::atomic<bool> flag{false};
            platform::catchQuitSignals(flag);
            raise(SIGTERM);
            if (!flag)
                _exit(3);
            raise(SIGTERM);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
