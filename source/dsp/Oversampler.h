#pragma once

#include <cstddef>
#include <type_traits>

#include "Lanes.h"
#include "OversamplerTables.h"
#include "StateFlush.h"

#if GRAVELMOOR_VECTOR_LANES
using HalfbandOps = VectorOps;
#else
using HalfbandOps = PortableOps;
#endif

// The tag a shape's fast-rate form takes (see Oversampler::shapeFast).
struct AtFastRate
{
};
inline constexpr AtFastRate atFastRate {};

// Whole samples, then a first-order all-pass (a + z^-1) / (1 + a z^-1) for
// the fraction: the delay, below a few kHz, of the way up and down through
// the oversampler's filters.
template <std::size_t whole>
struct OversamplerDelay
{
    explicit OversamplerDelay (float allPass) : a (allPass) {}

    float next (float in)
    {
        const float v = line[at];
        line[at] = in;
        at = at + 1 == whole ? 0 : at + 1;
        y1 = a * (v - y1) + x1;
        x1 = v;
        return y1;
    }

    // As if `v` had been the input for ever.
    void settle (float v)
    {
        for (float& held : line)
            held = v;
        x1 = y1 = v;
    }

    bool isFinite() const
    {
        const float ends[2] = { x1, y1 };
        return allFinite (ends, 2) && allFinite (line, (int) whole);
    }

    const float a;
    float line[whole] = {};
    std::size_t at = 0;
    float x1 = 0.0f, y1 = 0.0f;
};

// Runs a memoryless shaper at four times the rate of the stream around it:
// up-sample by two twice, shape, then low-pass and halve the rate twice. The
// filters are polyphase half-band all-pass pairs (resources/
// OversamplerTables.h), so the stream keeps its level exactly at 0 Hz, its
// gain within a thousandth of a dB up to 21.5 kHz (at 44.1 kHz), and what the
// shaper makes above the working band is removed before the rate comes down
// instead of folding back onto the notes below it. The filters are
// recursive: no latency to report, a near constant phase delay of about 5.5
// samples below a few kHz.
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
        section<false> (x, nullptr, n, noSide, noJoin, shape);
    }

    // The same for a stage that adds a shaped copy of its input (`side`, a
    // band taken from it) to it ahead of the main shaper. The side goes up
    // through filters of its own, through `sideShape (float*, int)` at four
    // times the rate and all the way down again, so the main shaper sees
    // only the band below the working Nyquist frequency of it, as on the
    // plain path. The way up and down delays it by a near constant 5.5
    // samples below a few kHz (cascadeDelay whole samples and an all-pass
    // section for the rest, resources/OversamplerTables.h), so x is delayed
    // as much (always, the side present or
    // not, so that a side switched on or off does not move the stream);
    // `join (float* x, const float* side, int count)` adds the two in phase,
    // and the sum goes through `shape` at four times the rate. The side may
    // be null (no side input); sideShape may overwrite what it is given. A
    // side input that was absent in the last call starts settled on its
    // first sample.
    template <typename SideShape, typename Join, typename Shape>
    void process (float* x, float* side, int n, SideShape&& sideShape, Join&& join, Shape&& shape)
    {
        section<true> (x, side, n, sideShape, join, shape);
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
        runSection<false> (x, nullptr, nullptr, n, high, noSide, noJoin, shape);
    }

    // run() for a stage that mixes its dry input `dryIn` with what it shaped:
    // dryIn is delayed in place by the way up and down (below a few kHz)
    // while x runs high, and moves between undelayed and delayed with x's
    // own fade, so the two stay in phase in either setting and through a
    // switch. Settled on plain, dryIn is left exactly as it is.
    template <typename Shape>
    void runWithDry (float* x, float* dryIn, int n, bool high, Shape&& shape)
    {
        runSection<false> (x, nullptr, dryIn, n, high, noSide, noJoin, shape);
    }

    // run() with a side input, as process() takes it; the plain path is
    // sideShape, join and shape in turn at the working rate.
    template <typename SideShape, typename Join, typename Shape>
    void run (float* x, float* side, int n, bool high, SideShape&& sideShape, Join&& join, Shape&& shape)
    {
        runSection<true> (x, side, nullptr, n, high, sideShape, join, shape);
    }

    // How far the way up and down delays what it passes below a few kHz, in
    // samples of the rate around it (5.49).
    static constexpr double delaySamples = (double) cascadeDelay
                                         + (1.0 - (double) cascadeFraction) / (1.0 + (double) cascadeFraction);

    // About 2.7 ms at 48 kHz: long enough that the move between the paths is
    // far smaller than a note's own sample-to-sample steps, short enough to
    // follow the switch at once.
    static constexpr int fadeLength = 128;

private:
    template <bool delayed, typename SideShape, typename Join, typename Shape>
    void runSection (float* x, float* side, float* dryIn, int n, bool high, SideShape&& sideShape, Join&& join, Shape&& shape)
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
            {
                section<delayed> (x, side, n, sideShape, join, shape);
                if (dryIn != nullptr)
                    delayBeside (dryIn, n);
            }
            else
            {
                running = false;
                sideRunning = false;
                besideRunning = false;
                if (side != nullptr)
                {
                    sideShape (side, n);
                    join (x, side, n);
                }
                shape (x, n);
            }
            return;
        }
        const int step = high ? 1 : -1;
        for (int start = 0; start < n; start += chunk)
        {
            const int count = n - start < chunk ? n - start : chunk;
            float* in = x + start;
            float* s = side != nullptr ? side + start : nullptr;
            for (int i = 0; i < count; ++i)
                plain[i] = in[i];
            if (s != nullptr)
            {
                for (int i = 0; i < count; ++i)
                    plainSide[i] = s[i];
                sideShape (plainSide, count);
                join (plain, plainSide, count);
            }
            shape (plain, count);
            section<delayed> (in, s, count, sideShape, join, shape);
            float* d = dryIn != nullptr ? dryIn + start : nullptr;
            if (d != nullptr)
            {
                for (int i = 0; i < count; ++i)
                    plainDry[i] = d[i];
                delayBeside (d, count);
            }
            for (int i = 0; i < count; ++i)
            {
                if (position != target)
                    position += step;
                // The ends are taken as they are, so a finished fade gives
                // exactly what either path alone gives.
                if (position == 0)
                {
                    in[i] = plain[i];
                    if (d != nullptr)
                        d[i] = plainDry[i];
                }
                else if (position != fadeLength)
                {
                    const float moved = (float) position * (1.0f / (float) fadeLength);
                    in[i] = plain[i] + moved * (in[i] - plain[i]);
                    if (d != nullptr)
                        d[i] = plainDry[i] + moved * (d[i] - plainDry[i]);
                }
            }
        }
        // Back on plain: the filters' state is left behind, and the next fade
        // to high starts them settled on its first sample.
        if (position == 0)
        {
            running = false;
            sideRunning = false;
            besideRunning = false;
        }
    }

    // runWithDry()'s delay; a delay that was not running starts settled on
    // its first sample, as the filters do.
    void delayBeside (float* d, int n)
    {
        if (! besideRunning)
        {
            beside.settle (d[0]);
            besideRunning = true;
        }
        for (int i = 0; i < n; ++i)
            d[i] = beside.next (d[i]);
    }

public:

    // Sets every filter as if the input had been `in` and the shaper's output
    // `out` for ever: a held value passes the all-pass sections unchanged.
    void settle (float in, float out) { settle (in, in, out); }


    // The same for a stage with a side input: `in` is held in the delay
    // of its input, `joined` (the input with the side's shaped value added)
    // in the main up-sampler.
    void settle (float in, float joined, float out)
    {
        dry.settle (in);
        up1.settle (joined);
        up2.settle (joined);
        down2.settle (out);
        down1.settle (out);
        running = true;
    }

    // Sets the side input's filters as if it had been `in`, and its shaper's
    // output `out`, for ever.
    void settleSide (float in, float out)
    {
        sideUp1.settle (in);
        sideUp2.settle (in);
        sideDown2.settle (out);
        sideDown1.settle (out);
        sideRunning = true;
    }

    // The next block starts settled on its own first sample, at the setting
    // it asks for with no fade: for a stage that skipped a block, or whose
    // state went bad.
    void stop()
    {
        running = false;
        sideRunning = false;
        besideRunning = false;
        fresh = true;
    }
    bool isRunning() const { return running; }

    // A side input's filters count only while it runs: the next one to
    // start settles them afresh.
    bool isFinite() const
    {
        return up1.isFinite() && up2.isFinite() && down2.isFinite() && down1.isFinite()
            && dry.isFinite() && (! besideRunning || beside.isFinite())
            && (! sideRunning || (sideUp1.isFinite() && sideUp2.isFinite() && sideDown2.isFinite() && sideDown1.isFinite()));
    }

private:
    static constexpr int chunk = 64;

    template <bool delayed, typename SideShape, typename Join, typename Shape>
    void section (float* x, float* side, int n, SideShape&& sideShape, Join&& join, Shape&& shape)
    {
        if (n <= 0)
            return;
        if (side == nullptr)
            sideRunning = false;
        else if (! sideRunning)
        {
            float shaped = side[0];
            sideShape (&shaped, 1);
            settleSide (side[0], shaped);
        }
        if (! running)
        {
            float joined = x[0];
            if (side != nullptr)
            {
                float shaped = side[0];
                sideShape (&shaped, 1);
                join (&joined, &shaped, 1);
            }
            float settled = joined;
            shapeFast (shape, &settled, 1);
            settle (x[0], joined, settled);
        }
        for (int start = 0; start < n; start += chunk)
        {
            const int count = n - start < chunk ? n - start : chunk;
            float* in = x + start;
            if (delayed)
                for (int i = 0; i < count; ++i)
                    in[i] = dry.next (in[i]);
            if (side != nullptr)
            {
                float* s = side + start;
                sideUp1.interpolate (s, count, half);
                sideUp2.interpolate (half, 2 * count, fast);
                sideShape (fast, 4 * count);
                sideDown2.decimate (fast, 2 * count, half);
                sideDown1.decimate (half, count, s);
                join (in, s, count);
            }
            up1.interpolate (in, count, half);
            up2.interpolate (half, 2 * count, fast);
            shapeFast (shape, fast, 4 * count);
            down2.decimate (fast, 2 * count, half);
            down1.decimate (half, count, in);
        }
    }

    // A shape may have a form of its own for the fast rate: called as
    // shape (samples, count, atFastRate) there, and as shape (samples,
    // count) on the plain path.
    template <typename Shape>
    static void shapeFast (Shape& shape, float* x, int n)
    {
        if constexpr (std::is_invocable_v<Shape&, float*, int, AtFastRate>)
            shape (x, n, atFastRate);
        else
            shape (x, n);
    }

    static void noSide (float*, int) {}
    static void noJoin (float*, const float*, int) {}

    // One half-band filter between a rate and twice it: branch 0 takes the
    // even coefficients, branch 1 the odd ones, each a chain of first-order
    // all-pass sections (a + z^-1) / (1 + a z^-1) at the lower rate. The two
    // branches run side by side in the lanes of one vector (lanes 0 and 1;
    // 2 and 3 have a coefficient of 0 and only carry copies), so a section
    // of both costs the instructions of one. Each lane does the scalar
    // arithmetic in the scalar order, so the vector changes no result.
    template <int count>
    struct Halfband
    {
        static_assert (count % 2 == 0, "both branches hold the same number of sections");
        static constexpr std::size_t perBranch = (std::size_t) count / 2;
        using Ops = HalfbandOps;
        using F = Ops::F;
        F a[perBranch];
        F x1[perBranch];
        F y1[perBranch];
        // Branch 1's output for the odd input sample of the last pair: the
        // decimator's z^-1.
        float delayed = 0.0f;

        explicit Halfband (const float* table)
        {
            for (std::size_t k = 0; k < perBranch; ++k)
            {
                const float lanes[4] = { table[2 * k], table[2 * k + 1], 0.0f, 0.0f };
                a[k] = Ops::load (lanes);
                x1[k] = y1[k] = Ops::splat (0.0f);
            }
        }

        // One sample of each branch through its sections.
        F step (F u)
        {
            for (std::size_t k = 0; k < perBranch; ++k)
            {
                const F y = Ops::add (Ops::mul (a[k], Ops::sub (u, y1[k])), x1[k]);
                x1[k] = u;
                y1[k] = y;
                u = y;
            }
            return u;
        }

        // n samples in, 2 n out at twice the rate.
        void interpolate (const float* in, int n, float* out)
        {
            for (int i = 0; i < n; ++i)
            {
                float lanes[4];
                Ops::store (lanes, step (Ops::splat (in[i])));
                out[2 * i] = lanes[0];
                out[2 * i + 1] = lanes[1];
            }
        }

        // 2 n samples in (even, odd, ...), n out at half the rate.
        void decimate (const float* in, int n, float* out)
        {
            for (int i = 0; i < n; ++i)
            {
                float lanes[4] = { in[2 * i], in[2 * i + 1], 0.0f, 0.0f };
                Ops::store (lanes, step (Ops::load (lanes)));
                out[i] = (lanes[0] + delayed) * 0.5f;
                delayed = lanes[1];
            }
        }

        void settle (float v)
        {
            for (std::size_t k = 0; k < perBranch; ++k)
                x1[k] = y1[k] = Ops::splat (v);
            delayed = v;
        }

        bool isFinite() const
        {
            float sum = delayed * 0.0f;
            for (std::size_t k = 0; k < perBranch; ++k)
            {
                float lanes[4];
                Ops::store (lanes, Ops::add (x1[k], y1[k]));
                sum += lanes[0] * 0.0f + lanes[1] * 0.0f;
            }
            return sum == 0.0f;
        }
    };

    Halfband<halfband1Count> up1 { halfband1 }, down1 { halfband1 };
    Halfband<halfband2Count> up2 { halfband2 }, down2 { halfband2 };
    Halfband<halfband1Count> sideUp1 { halfband1 }, sideDown1 { halfband1 };
    Halfband<halfband2Count> sideUp2 { halfband2 }, sideDown2 { halfband2 };
    float half[2 * chunk] = {};
    // The delay of x in a section with a side input: whole samples, then an
    // all-pass section for the fraction.
    OversamplerDelay<cascadeDelay> dry { cascadeFraction };
    // What runWithDry() delays, by the whole way up and down.
    OversamplerDelay<cascadeDelay> beside { cascadeFraction };
    bool besideRunning = false;
    float fast[4 * chunk] = {};
    float plain[chunk] = {};
    float plainSide[chunk] = {};
    float plainDry[chunk] = {};
    bool running = false;
    bool sideRunning = false;

    // run(): how far the output has moved from the plain path (0) to the
    // oversampled one (fadeLength); fresh until the first block after
    // construction or a stop.
    int position = 0;
    bool fresh = true;
};

