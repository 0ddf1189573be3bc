/*
 * Wraps one counting semaphore, a dispatch semaphore on Apple and a POSIX one elsewhere; post adds
 * a count, and wait blocks for one count, then takes the rest without blocking.
 */
#include "WakeSignal.h"

#include <cerrno>

#if defined(__APPLE__)

WakeSignal::WakeSignal() : semaphore (dispatch_semaphore_create (0)) {}
WakeSignal::~WakeSignal() { dispatch_release (semaphore); }
void WakeSignal::post() { dispatch_semaphore_signal (semaphore); }

void WakeSignal::wait()
{
    dispatch_semaphore_wait (semaphore, DISPATCH_TIME_FOREVER);
    // Drains the counts left by a burst, so the next wait sleeps until a later post.
    while (dispatch_semaphore_wait (semaphore, DISPATCH_TIME_NOW) == 0) {}
}

#else

WakeSignal::WakeSignal() { sem_init (&semaphore, 0, 0); }
WakeSignal::~WakeSignal() { sem_destroy (&semaphore); }

void WakeSignal::post()
{
    // The count cannot realistically overflow: the waiter takes every post
    // each time it wakes.
    sem_post (&semaphore);
}

void WakeSignal::wait()
{
    // A wait cut short by a signal (EINTR) is retried; any other error leaves the loop.
    while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
    while (sem_trywait (&semaphore) == 0) {}
}

#endif
