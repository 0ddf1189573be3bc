// The player's block call never allocates or frees: every allocation function
// of this test program is replaced by one that counts the calls made on a
// thread that asked to be watched. The loop memory is obtained and released
// by the player's worker thread, which is not watched.
#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool watched = false;
std::atomic<long> allocations { 0 }, releases { 0 };

void* allocate (std::size_t size)
{
    if (watched)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p)
{
    if (p != nullptr && watched)
        ++releases;
    std::free (p);
}

struct Watch
{
    Watch() { watched = true; }
    ~Watch() { watched = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

using namespace rhythmtest;

TEST (RhythmAllocation, ProcessAllocatesAndFreesNothing)
{
    // The counters work: a watched allocation is seen.
    {
        Watch w;
        delete new int (1);
    }
    ASSERT_EQ (allocations.load(), 1);
    ASSERT_EQ (releases.load(), 1);
    allocations = 0;
    releases = 0;

    // Play, then record (count-in, recording, looping) at the tempo with the
    // largest loop, stop, play again and make a second recording at another
    // tempo. Between blocks the test gives the worker the time the count-in
    // would give it in real time.
    auto player = std::make_unique<RhythmPlayer> (noiseBanks().view());
    std::vector<float> block (512);
    bool play = false;
    auto run = [&] (int blocks, Controls c, bool followPlay) {
        for (int b = 0; b < blocks; ++b)
        {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = inputSample ((long) i);
            if (followPlay)
                c.play = play;
            {
                Watch w;
                play = player->process ({ block.data(), (int) block.size(), 48000 }, c);
            }
            ASSERT_TRUE (player->getWorker().waitForDelivery (10000));
        }
    };
    Controls c;
    c.volume = 0.8f;
    c.style = 24;
    c.tempo = 300;
    c.play = true;
    run (200, c, false);                       // playing
    c.record = true;
    c.recordBeats = 4;
    run (400, c, true);                        // count-in, 4 beats recorded, looping
    ASSERT_TRUE (player->getLooper().isPlayingBack());
    c.record = false;
    run (20, c, true);                         // record off: stop, memory handed back
    ASSERT_FALSE (player->isPlaying());
    c.play = true;
    run (50, c, false);                        // play again
    c.record = true;
    c.tempo = 10;
    c.recordBeats = 48;
    run (20, c, true);                         // the largest loop's count-in begins
    c.style = 9;
    run (20, c, true);                         // a style change during the take
    c.record = false;
    run (5, c, true);
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (releases.load(), 0);
}
