#include "platform/threads.hpp"

#include "platform/lost_display.hpp"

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
    // Held by another thread, which may be held by the display's end.
    const platform::MainThreadWait wait;
    if (pthread_mutex_lock(&handle) != 0)
        throw "WaitForSingleObject: lock";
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
