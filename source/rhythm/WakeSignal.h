#pragma once

// A counting wake-up signal that a real-time thread can raise without taking
// a lock: post() is one atomic operation and, when a thread sleeps on it, one
// futex wake (Linux) or its Mach counterpart (Apple). wait() sleeps until at
// least one post() has arrived since the last wait().
#if defined(__APPLE__)
 #include <dispatch/dispatch.h>
#else
 #include <semaphore.h>
#endif

class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

    // Any thread, the audio thread included: never blocks, locks or allocates.
    void post();

    // Sleeps until a post() arrives, then takes every post() made so far, so
    // a burst of posts wakes the waiter once.
    void wait();

private:
#if defined(__APPLE__)
    dispatch_semaphore_t semaphore;
#else
    sem_t semaphore;
#endif
};
