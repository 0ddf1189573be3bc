// Block processing never allocates or frees memory: the heap functions of
// this test program count the calls made on a thread that asked to be
// watched. (The looper's memory is prepared by its worker thread, which is
// not watched.)

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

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
std::atomic<long> heapCalls { 0 };

inline void count()
{
    if (watched)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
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

TEST_P (ProcessorAllocation, ProcessBlockTouchesNoHeapAcrossEverything)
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

    heapCalls = 0;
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
    EXPECT_EQ (heapCalls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Processor, ProcessorAllocation, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));
} // namespace
