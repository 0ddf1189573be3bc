// Block processing never allocates or frees memory and never takes a lock:
// the heap and lock functions of this test program count the calls made on a
// thread that asked to be watched. (The looper's memory is prepared by its
// worker thread, which is not watched.)

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>

#include "TestHelpers.h"

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool watched = false;
std::atomic<long> heapCalls { 0 }, lockCalls { 0 };

inline void count()
{
    if (watched)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

inline void countLock()
{
    if (watched)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
}

// The C library's own function of that name, found on first use (locks are
// taken before any static initialiser of this file has run).
template <typename Function>
Function real (Function& cached, const char* name)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return cached;
}
using MutexCall = int (*) (pthread_mutex_t*);
using RwCall = int (*) (pthread_rwlock_t*);
MutexCall mutexLock = nullptr, mutexTrylock = nullptr;
RwCall readLock = nullptr, writeLock = nullptr;
} // namespace

// Every allocation in the program goes through these, operator new included.
extern "C"
{
void* malloc (size_t size) { count(); return __libc_malloc (size); }
void* calloc (size_t n, size_t size) { count(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size) { count(); return __libc_realloc (p, size); }
void free (void* p)
{
    if (p != nullptr)
        count();
    __libc_free (p);
}
int posix_memalign (void** out, size_t alignment, size_t size)
{
    count();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
void* aligned_alloc (size_t alignment, size_t size) { count(); return __libc_memalign (alignment, size); }

// The framework's critical sections and std::mutex both come here.
int pthread_mutex_lock (pthread_mutex_t* m) { countLock(); return real (mutexLock, "pthread_mutex_lock") (m); }
int pthread_mutex_trylock (pthread_mutex_t* m) { countLock(); return real (mutexTrylock, "pthread_mutex_trylock") (m); }
int pthread_rwlock_rdlock (pthread_rwlock_t* l) { countLock(); return real (readLock, "pthread_rwlock_rdlock") (l); }
int pthread_rwlock_wrlock (pthread_rwlock_t* l) { countLock(); return real (writeLock, "pthread_rwlock_wrlock") (l); }
}

namespace
{
struct Watch
{
    Watch() { watched = true; }
    ~Watch() { watched = false; }
};

class ProcessorAllocation : public ::testing::TestWithParam<double>
{
};

// A host transport that plays or stands still at 120 BPM.
struct Transport : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        return info;
    }
};

TEST_P (ProcessorAllocation, ProcessBlockTouchesNoHeapAndNoLockAcrossEverything)
{
    const double rate = GetParam();
    const int block = 128;
    auto p = makePrepared (rate, 2, 2, block);
    for (const char* id : { "PEDAL_CHORUS199", "PEDAL_REVERB299", "PEDAL_TREMOLO399", "PEDAL_Delay499",
                            "PEDAL_Compressor599", "PEDAL_drive699", "boost2", "tuner" })
        setPlain (*p, id, 1.0f);
    setPlain (*p, "cab", 3.0f);
    setPlain (*p, "playerVolume", 0.7f);
    setPlain (*p, "playerTempo", 300.0f);
    setPlain (*p, "playerStyle", 24.0f);
    setPlain (*p, "recordBeats", 2.0f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    long position = 0;
    auto run = [&] (double seconds)
    {
        for (int k = 0; k < (int) (seconds * rate) / block; ++k)
        {
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, testTone (position + i, rate));
            position += block;
            const Watch watch;
            p->processBlock (buffer, midi);
        }
    };

    // The counting itself works.
    heapCalls = 0;
    {
        const Watch watch;
        static void* volatile kept = nullptr;
        kept = std::malloc (16);
        std::free (kept);
    }
    ASSERT_EQ (heapCalls.load(), 2);
    lockCalls = 0;
    {
        static std::mutex mutex;
        const Watch watch;
        const std::lock_guard<std::mutex> guard (mutex);
        const juce::CriticalSection section;
        const juce::ScopedLock scoped (section);
    }
    ASSERT_EQ (lockCalls.load(), 2);

    heapCalls = 0;
    lockCalls = 0;
    setPlain (*p, "play", 1.0f);
    run (1.0);
    setPlain (*p, "record", 1.0f); // count-in, take, then the loop plays
    run (3.0);
    setPlain (*p, "record", 0.0f);
    run (0.5);
    setPlain (*p, "record", 1.0f); // a second take
    run (3.0);
    setPlain (*p, "play", 0.0f);
    run (0.5);
    setPlain (*p, "record", 0.0f);
    run (0.5);
    // The host's transport starts and stops the drums: `play` is written
    // back from the audio thread.
    Transport transport;
    p->setPlayHead (&transport);
    setPlain (*p, "playerSync", 1.0f);
    transport.playing = true;
    run (0.5);
    EXPECT_EQ (p->params.play->get(), true);
    transport.playing = false;
    run (0.5);
    EXPECT_EQ (p->params.play->get(), false);
    p->setPlayHead (nullptr);

    // A flood of MIDI in one block: control changes for bound and unbound
    // controllers, program changes, a controller being learnt, system
    // exclusive and stray data bytes. (The buffer is filled unwatched.)
    p->learnMidiController (p->params.boost1->getParameterIndex());
    juce::MidiBuffer flood;
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    for (int e = 0; e < 10000; ++e)
    {
        const int at = (e * 7) % block;
        const juce::uint8 controlChange[] = { (juce::uint8) (0xb0 | (e % 16)), (juce::uint8) (60 + e % 40), (juce::uint8) (e % 128) };
        const juce::uint8 programChange[] = { 0xc0, (juce::uint8) (e % 12) };
        const juce::uint8 stray[] = { 0x45, 0x7f };
        switch (e % 5)
        {
            case 0: flood.addEvent (programChange, 2, at); break;
            case 1: flood.addEvent (sysex, (int) sizeof (sysex), at); break;
            case 2: flood.addEvent (stray, 2, at); break;
            default: flood.addEvent (controlChange, 3, at); break;
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        const Watch watch;
        p->processBlock (buffer, flood);
    }
    EXPECT_EQ (p->learningParameter(), -1) << "the flood's first controller was learnt";
    EXPECT_EQ (heapCalls.load(), 0);
    EXPECT_EQ (lockCalls.load(), 0) << "meters, `play` and MIDI reach the host without a lock";
    EXPECT_GT (p->writeBack.pending(), 0) << "the meters were written back meanwhile";
}

INSTANTIATE_TEST_SUITE_P (Processor, ProcessorAllocation, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));
} // namespace
