#pragma once

#include <cstddef>

#include "OversamplerTables.h"

// Runs a memoryless shaper at four times the rate of the stream around it:
// up-sample by two twice, shape, then low-pass and halve the rate twice. The
// filters are polyphase half-band all-pass pairs (resources/
// OversamplerTables.h), so the stream keeps its level exactly at 0 Hz, its
// gain within a thousandth of a dB up to 20 kHz (at 44.1 kHz), and what the
// shaper makes above the working band is removed before the rate comes down
// instead of folding back onto the notes below it. The filters are
// recursive: no latency, a little phase shift near the top of the band.
//
// Every sample goes through the same arithmetic in the same order whatever
// the block length, so the output does not depend on how the stream is cut
// into blocks.
class Oversampler
{
public:
    // Shapes n samples in place; `shape (float* samples, int count)` shapes
    // samples at four times the rate. A stage that was not running (new, or
    // idle for the last block, or cleared) starts settled on the first
    // sample, as if that value had been held for ever.
    template <typename Shape>
    void process (float* x, int n, Shape&& shape)
    {
        if (n <= 0)
            return;
        if (! running)
        {
            float settled = x[0];
            shape (&settled, 1);
            settle (x[0], settled);
        }
        for (int start = 0; start < n; start += chunk)
        {
            const int count = n - start < chunk ? n - start : chunk;
            float* in = x + start;
            for (int i = 0; i < count; ++i)
            {
                float pair[2];
                up1.interpolate (in[i], pair);
                up2.interpolate (pair[0], fast + 4 * i);
                up2.interpolate (pair[1], fast + 4 * i + 2);
            }
            shape (fast, 4 * count);
            for (int i = 0; i < count; ++i)
            {
                const float a = down2.decimate (fast[4 * i], fast[4 * i + 1]);
                const float b = down2.decimate (fast[4 * i + 2], fast[4 * i + 3]);
                in[i] = down1.decimate (a, b);
            }
        }
    }

    // Shapes n samples in place at the setting asked for: `high` through the
    // filters above, otherwise plainly at the working rate. A change of
    // setting does not jump from one path to the other: for fadeLength
    // samples both run and the output moves from one to the other a step per
    // sample, so a switch in the middle of a note makes no step of its own
    // (the two paths differ by their folded products and the filters' phase,
    // enough to click when swapped at once). The fade counts samples, not
    // blocks, so it is the same whatever the blocks' lengths. A stage that
    // was not running (new, or stopped) takes the setting at once.
    // Settled on plain, the path is exactly the plain shaper's.
    template <typename Shape>
    void run (float* x, int n, bool high, Shape&& shape)
    {
        if (n <= 0)
            return;
        const int target = high ? fadeLength : 0;
        if (fresh)
        {
            position = target;
            fresh = false;
        }
        if (position == target)
        {
            if (high)
                process (x, n, shape);
            else
            {
                running = false;
                shape (x, n);
            }
            return;
        }
        const int step = high ? 1 : -1;
        for (int start = 0; start < n; start += chunk)
        {
            const int count = n - start < chunk ? n - start : chunk;
            float* in = x + start;
            for (int i = 0; i < count; ++i)
                plain[i] = in[i];
            shape (plain, count);
            process (in, count, shape);
            for (int i = 0; i < count; ++i)
            {
                if (position != target)
                    position += step;
                // The ends are taken as they are, so a finished fade gives
                // exactly what either path alone gives.
                if (position == 0)
                    in[i] = plain[i];
                else if (position != fadeLength)
                    in[i] = plain[i] + (float) position * (1.0f / (float) fadeLength) * (in[i] - plain[i]);
            }
        }
        // Back on plain: the filters' state is left behind, and the next fade
        // to high starts them settled on its first sample.
        if (position == 0)
            running = false;
    }

    // About 2.7 ms at 48 kHz: long enough that the move between the paths is
    // far smaller than a note's own sample-to-sample steps, short enough to
    // follow the switch at once.
    static constexpr int fadeLength = 128;

    // Sets every filter as if the input had been `in` and the shaper's output
    // `out` for ever: a held value passes the all-pass sections unchanged.
    void settle (float in, float out)
    {
        up1.settle (in);
        up2.settle (in);
        down2.settle (out);
        down1.settle (out);
        running = true;
    }

    // The next block starts settled on its own first sample, at the setting
    // it asks for with no fade: for a stage that skipped a block, or whose
    // state went bad.
    void stop()
    {
        running = false;
        fresh = true;
    }
    bool isRunning() const { return running; }

    bool isFinite() const
    {
        return up1.isFinite() && up2.isFinite() && down2.isFinite() && down1.isFinite();
    }

private:
    // One half-band filter between a rate and twice it: branch 0 takes the
    // even coefficients, branch 1 the odd ones, each a chain of first-order
    // all-pass sections (a + z^-1) / (1 + a z^-1) at the lower rate.
    template <int count>
    struct Halfband
    {
        static_assert (count % 2 == 0, "both branches hold the same number of sections");
        static constexpr std::size_t perBranch = (std::size_t) count / 2;
        const float* coefficients;
        float x1[2][perBranch] = {};
        float y1[2][perBranch] = {};
        // Branch 1's output for the odd input sample of the last pair: the
        // decimator's z^-1.
        float delayed = 0.0f;

        explicit Halfband (const float* table) : coefficients (table) {}

        float branch (std::size_t b, float x)
        {
            for (std::size_t k = 0; k < perBranch; ++k)
            {
                const float y = coefficients[b + 2 * k] * (x - y1[b][k]) + x1[b][k];
                x1[b][k] = x;
                y1[b][k] = y;
                x = y;
            }
            return x;
        }

        // One sample in, two out at twice the rate.
        void interpolate (float x, float* out)
        {
            out[0] = branch (0, x);
            out[1] = branch (1, x);
        }

        // Two samples in (even, then odd), one out at half the rate.
        float decimate (float even, float odd)
        {
            const float y = (branch (0, even) + delayed) * 0.5f;
            delayed = branch (1, odd);
            return y;
        }

        void settle (float v)
        {
            for (std::size_t b = 0; b < 2; ++b)
                for (std::size_t k = 0; k < perBranch; ++k)
                    x1[b][k] = y1[b][k] = v;
            delayed = v;
        }

        bool isFinite() const
        {
            float sum = delayed * 0.0f;
            for (std::size_t b = 0; b < 2; ++b)
                for (std::size_t k = 0; k < perBranch; ++k)
                    sum += x1[b][k] * 0.0f + y1[b][k] * 0.0f;
            return sum == 0.0f;
        }
    };

    static constexpr int chunk = 64;

    Halfband<halfband1Count> up1 { halfband1 }, down1 { halfband1 };
    Halfband<halfband2Count> up2 { halfband2 }, down2 { halfband2 };
    float fast[4 * chunk] = {};
    float plain[chunk] = {};
    bool running = false;
    // run(): how far the output has moved from the plain path (0) to the
    // oversampled one (fadeLength); fresh until the first block after
    // construction or a stop.
    int position = 0;
    bool fresh = true;
};
