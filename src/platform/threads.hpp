// Recursive mutex, scoped lock and a polled worker thread over POSIX threads.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>

// A lock the holder may take again; it must be unlocked as often as it was locked.
// Failures throw C strings ("WaitForSingleObject: lock", "ReleaseMutex", ...).
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool tryToLock();
    // Waits at most `span` for the lock; never marked as a wait of the main thread, so it
    // suits the game's end, when the holder may never let go.
    bool tryToLockFor(std::chrono::milliseconds span);
    // Throws "ReleaseMutex" when the calling thread does not hold the lock.
    void unlock();

private:
    pthread_mutex_t handle;
};

// Holds a Mutex for exactly its own lifetime.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& m) : mutex(&m) { mutex->lock(); }
    ~ScopedLock() { mutex->unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* mutex;
};

// Runs function(argument) on a new thread at once. The owner polls isDone() and must not
// destroy the Thread before it is true; the destructor does not wait.
class Thread {
public:
    using Function = int (*)(void*);

    Thread(Function function, void* argument);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool isDone() const { return done.load(std::memory_order_acquire); }
    int result() const { return returnValue; }

private:
    static void* entry(void* self);

    Mutex mutex;
    Function function;
    void* argument;
    int returnValue = 0;
    std::atomic<bool> done{false};
    pthread_t handle;
};
