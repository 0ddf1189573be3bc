#pragma once

#include <algorithm>
#include <cstddef>

// The delay line of the delay pedal and of the reverb's comb and all-pass
// units: a ring of the last Size samples fed into it, read M samples back.
//
// The loop of each unit (read the sample of M samples ago, mix it with the
// input, write the result) closes per sample, so an echo comes exactly M
// samples after what caused it, whatever length the host's blocks have.
// Size is a power of two so that positions wrap with a mask.
template <int Size>
struct RingDelayLine
{
    static_assert (Size > 0 && (Size & (Size - 1)) == 0, "the ring size must be a power of two");
    static constexpr int size = Size;
    static constexpr int mask = Size - 1;

    float line[(std::size_t) Size] = {};
    int writePosition = 0;

    // The delays a line can give: at least one sample (a loop needs one
    // sample to close), at most the whole ring but one.
    static int clampDelay (int delay) { return std::max (1, std::min (delay, Size - 1)); }

    // Runs one unit over n samples with a delay of `delay` samples. `op` is
    // called on runs of samples where the delayed and the written positions
    // are contiguous and apart: op (delayed, written, offset, count), where
    // delayed[k] is the sample written `delay` samples before written[k], the
    // run starting at sample `offset` of the block. The op must set written[k]
    // for every k of the run.
    template <typename Op>
    void process (int delay, int n, Op&& op)
    {
        const int m = clampDelay (delay);
        int done = 0;
        while (done < n)
        {
            const int read = readPosition (m);
            const int count = std::min (n - done, runLimit (m, read));
            op (line + read, line + writePosition, done, count);
            advance (count);
            done += count;
        }
    }

    // The same run by run, for lines run side by side: where the next run
    // reads for a delay m already clamped, the longest run that can start
    // now (at least one sample), and the step past it.
    int readPosition (int m) const { return (writePosition - m) & mask; }
    int runLimit (int m, int read) const
    {
        int count = m;                           // reads only what earlier runs wrote
        count = std::min (count, Size - m);      // writes never reach what this run reads
        count = std::min (count, Size - read);
        return std::min (count, Size - writePosition);
    }
    void advance (int count) { writePosition = (writePosition + count) & mask; }

    // The sample written `delay` samples before the next one to be written.
    float delayed (int delay) const { return line[(writePosition - clampDelay (delay)) & mask]; }

    void clear()
    {
        std::fill (line, line + Size, 0.0f);
        writePosition = 0;
    }
};
