#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

// The delay line of the delay pedal and of the reverb's comb and all-pass
// units.
//
// Its behaviour is that of a plain array A of Size samples that, once per
// call of M samples of delay and an N-sample block W, is shifted by one block
// move and then refilled:
//
//     A[0 .. M)     <- A[N .. N + M)     (a move: the ranges may overlap)
//     A[M .. M + N) <- W[0 .. N)
//     D[0 .. N)     <- A[0 .. N)
//
// so D[i] is the W sample of M samples earlier, and everything of A from
// M + N up stays where it is. Those untouched samples matter: when the delay
// (or the block) grows later, the move reads them back, so old audio parked
// there by a shorter setting is heard again.
//
// Moving M samples per call would make the cost grow with the delay time, so
// the line is kept in two parts instead:
//   - the live part A[0 .. L), L = M + N of the last call, in the ring `line`
//     (A[p] is line[(head + p) mod Size]); the move is a head advance by N;
//   - the parked part A[L .. Size), at its own index in `parked`, where
//     nothing moves.
// A call only copies the samples that cross the boundary L between the two,
// so it costs O(N + |change of M + N|): with steady settings, O(N).
template <int Size, int MaxBlock = 8192>
struct BlockDelayLine
{
    static constexpr int size = Size;
    static constexpr int maxBlock = MaxBlock;
    static_assert (Size >= MaxBlock + 1, "the line must hold one block and a delay");

    float line[(std::size_t) Size] = {};
    float parked[(std::size_t) Size] = {};
    float delayed[(std::size_t) MaxBlock] = {}; // D: the W samples of M samples earlier
    float work[(std::size_t) MaxBlock] = {};    // W: what the effect feeds into the line
    int head = 0;
    int liveLength = 0; // L: A[0 .. L) is in the ring, the rest parked

    // The largest delay this line can give a block of n samples.
    static int maxDelayFor (int n) { return Size - n; }

    // One call: work[0 .. n) goes in, delayed[0 .. n) comes out. Delays outside
    // 0 .. Size - n are clamped so that the line is never overrun.
    void step (int delay, int n)
    {
        if (n <= 0 || n > MaxBlock)
            return;
        const int m = std::max (0, std::min (delay, Size - n));
        const int newLive = m + n;

        // Samples from the new end of the live part up to the old one stay
        // where they are in A: park them before the ring slots are reused.
        if (newLive < liveLength)
            ringToParked (newLive, liveLength - newLive);

        // A grown move reaches into the parked part. Indices below n are moved
        // out of the line (discarded), so only those from n up are fetched.
        if (newLive > liveLength)
        {
            const int from = std::max (liveLength, n);
            if (newLive > from)
                parkedToRing (from, newLive - from);
        }

        head += n;
        if (head >= Size)
            head -= Size;
        liveLength = newLive;

        writeRing (m, work, n);
        readRing (0, delayed, n);
    }

    // A[p] for p in [0, Size): the sample the plain array would hold.
    float at (int p) const
    {
        if (p < liveLength)
        {
            const int slot = head + p;
            return line[slot >= Size ? slot - Size : slot];
        }
        return parked[p];
    }

private:
    // Copies `count` samples between the ring, starting at live index `p`,
    // and a flat array, in at most two straight runs.
    void readRing (int p, float* dst, int count) const
    {
        int slot = head + p;
        if (slot >= Size)
            slot -= Size;
        const int first = std::min (count, Size - slot);
        std::memcpy (dst, line + slot, sizeof (float) * (size_t) first);
        std::memcpy (dst + first, line, sizeof (float) * (size_t) (count - first));
    }

    void writeRing (int p, const float* src, int count)
    {
        int slot = head + p;
        if (slot >= Size)
            slot -= Size;
        const int first = std::min (count, Size - slot);
        std::memcpy (line + slot, src, sizeof (float) * (size_t) first);
        std::memcpy (line, src + first, sizeof (float) * (size_t) (count - first));
    }

    void ringToParked (int p, int count) { readRing (p, parked + p, count); }
    void parkedToRing (int p, int count) { writeRing (p, parked + p, count); }
};
