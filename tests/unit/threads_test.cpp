/*
 * Exercises the platform Mutex, ScopedLock and Thread wrappers. The mutex is recursive: its owner
 * may lock it again and must unlock it as often. Other threads probe it with tryToLock from a
 * helper thread. An unlock from a thread that does not own it throws the C string "ReleaseMutex".
 * Thread runs a function with a void pointer argument, isDone turns true once that function has
 * returned, and result gives its int.
 */
#include "platform/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The probe runs on a new thread because the owner's own tryToLock would succeed through
// recursion. A successful probe unlocks at once so the count is not left raised, and the join
// makes the write to locked visible.
bool tryFromAnotherThread(Mutex& mutex) {
    bool locked = false;
    std::thread other([&] {
        locked = mutex.tryToLock();
        if (locked)
            mutex.unlock();
    });
    other.join();
    return locked;
}

TEST(ThreadsTest, TheOwnerMayLockAgainAndMustUnlockAsOften) {
    Mutex mutex;
    mutex.lock();
    mutex.lock();
    // The owner's tryToLock succeeds and counts as a third lock. After two unlocks another thread
    // is still shut out, and only the third unlock frees the mutex.
    EXPECT_TRUE(mutex.tryToLock());
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(tryFromAnotherThread(mutex));
    mutex.unlock();
    EXPECT_TRUE(tryFromAnotherThread(mutex));
}

TEST(ThreadsTest, UnlockByANonOwnerThrowsReleaseMutex) {
    Mutex mutex;
    mutex.lock();
    const char* thrown = nullptr;
    std::thread other([&] {
        try {
            mutex.unlock();
        } catch (const char* text) {
            thrown = text;
        }
    });
    other.join();
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown, "ReleaseMutex");
    // The failed foreign unlock left the owner holding the mutex, so it releases it here.
    mutex.unlock();
}

TEST(ThreadsTest, ScopedLockHoldsForItsScope) {
    Mutex mutex;
    {
        ScopedLock lock(mutex);
        EXPECT_FALSE(tryFromAnotherThread(mutex));
    }
    EXPECT_TRUE(tryFromAnotherThread(mutex));
}

struct Gate {
    std::atomic<bool> open{false};
};

// Spins on an atomic flag so that the write from the test thread is seen.
int waitForGate(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    while (!gate->open)
        std::this_thread::yield();
    return 42;
}

int returnAtOnce(void*) {
    return 7;
}

TEST(ThreadsTest, IsDoneTurnsTrueWithTheResult) {
    Gate gate;
    Thread thread(&waitForGate, &gate);
    // The gate is still closed, so the thread cannot have finished however long the sleep lasts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(thread.isDone());
    gate.open = true;
    while (!thread.isDone())
        std::this_thread::yield();
    EXPECT_EQ(thread.result(), 42);
}

TEST(ThreadsTest, AFinishedThreadCanBeDestroyedAtOnce) {
    // Repeats to give a race between the thread ending and its Thread being destroyed many chances
    // to show.
    for (int i = 0; i < 200; ++i) {
        auto thread = std::make_unique<Thread>(&returnAtOnce, nullptr);
        while (!thread->isDone())
            std::this_thread::yield();
        EXPECT_EQ(thread->result(), 7);
        thread.reset();
    }
}

} // namespace
