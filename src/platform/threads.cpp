#include "platform/threads.hpp"

#include "platform/lost_display.hpp"

#include <time.h>

#include <cerrno>

Mutex::Mutex() {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        throw "CreateMutex";
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int status = pthread_mutex_init(&handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (status != 0)
        throw "CreateMutex";
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&handle);
}

void Mutex::lock() {
    if (pthread_mutex_trylock(&handle) == 0)
        return;
    // Held by another thread, which may be held by the display's end. A main thread stopped
    // at the wait's end lets go of the lock it just got: the ending may need it.
    const platform::MainThreadWait wait(
        [](void* handle) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle)); }, &handle);
    if (pthread_mutex_lock(&handle) != 0)
        throw "WaitForSingleObject: lock";
}

bool Mutex::tryToLockFor(std::chrono::milliseconds span) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const long long nanoseconds = until.tv_nsec + (long long)(span.count() % 1000) * 1000000;
    until.tv_sec += time_t(span.count() / 1000 + nanoseconds / 1000000000);
    until.tv_nsec = long(nanoseconds % 1000000000);
    int status;
    while ((status = pthread_mutex_timedlock(&handle, &until)) == EINTR) {
    }
    if (status == 0)
        return true;
    if (status == ETIMEDOUT)
        return false;
    throw "WaitForSingleObject: tryToLockFor";
}

bool Mutex::tryToLock() {
    const int status = pthread_mutex_trylock(&handle);
    if (status == 0)
        return true;
    if (status == EBUSY)
        return false;
    throw "WaitForSingleObject: tryToLock";
}

void Mutex::unlock() {
    // A recursive POSIX mutex refuses an unlock by a thread that does not own it.
    if (pthread_mutex_unlock(&handle) != 0)
        throw "ReleaseMutex";
}

Thread::Thread(Function function, void* argument) : function(function), argument(argument) {
    if (pthread_create(&handle, nullptr, &Thread::entry, this) != 0)
        throw "Failure in CreateThread";
}

Thread::~Thread() {
    ScopedLock lock(mutex);
    pthread_detach(handle);
}

void* Thread::entry(void* self) {
    auto* thread = static_cast<Thread*>(self);
    Function function;
    void* argument;
    {
        ScopedLock lock(thread->mutex);
        function = thread->function;
        argument = thread->argument;
    }
    const int value = function(argument);
    {
        ScopedLock lock(thread->mutex);
        thread->returnValue = value;
    }
    // The last touch of the object: once done is seen, the owner may free it.
    thread->done.store(true, std::memory_order_release);
    return nullptr;
}
