#include "SosPipeline.h"

#include "Biquad.h"
#include "Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
// One section as a lane of the wavefront. inScale is the output gain of the
// cascade before it when the section starts a new cascade (1 otherwise):
// multiplying by it is the same rounding step SosApply performs on the block.
struct Lane
{
    float b0, b1, b2, a1, a2, inScale;
    float* state;
};


//==============================================================================
// One wavefront pass over V vectors (4V lanes). The sections occupy the top
// laneCount lanes; the input enters at the lowest of them and the result
// leaves from lane 4V - 1. Lanes below the first section are padding whose
// values never reach a section.
template <class Ops, int V>
struct Pass
{
    using F = typename Ops::F;
    using M = typename Ops::M;

    static void run (const Lane* lanes, int laneCount, bool applyOutputGain, float outputGain, float* samples, int count)
    {
        constexpr int width = 4 * V;
        const int pad = width - laneCount;

        alignas (16) float c[8][width];
        alignas (16) int32_t offset[width];
        alignas (16) int32_t entryLane[width];
        for (int k = 0; k < width; ++k)
        {
            const int section = k - pad;
            const Lane none { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, nullptr };
            const Lane& l = section >= 0 ? lanes[section] : none;
            c[0][k] = l.b0;
            c[1][k] = l.b1;
            c[2][k] = l.b2;
            c[3][k] = l.a1;
            c[4][k] = l.a2;
            c[5][k] = l.inScale;
            c[6][k] = section >= 0 ? l.state[0] : 0.0f;
            c[7][k] = section >= 0 ? l.state[1] : 0.0f;
            // Lane k handles sample t - section at iteration t.
            offset[k] = section;
            entryLane[k] = (k == pad) ? -1 : 0;
        }

        F b0[V], b1[V], b2[V], a1[V], a2[V], inScale[V], s1[V], s2[V], y[V];
        M sampleOffset[V];
        for (int v = 0; v < V; ++v)
        {
            b0[v] = Ops::load (c[0] + 4 * v);
            b1[v] = Ops::load (c[1] + 4 * v);
            b2[v] = Ops::load (c[2] + 4 * v);
            a1[v] = Ops::load (c[3] + 4 * v);
            a2[v] = Ops::load (c[4] + 4 * v);
            inScale[v] = Ops::load (c[5] + 4 * v);
            s1[v] = Ops::load (c[6] + 4 * v);
            s2[v] = Ops::load (c[7] + 4 * v);
            y[v] = Ops::splat (0.0f);
            sampleOffset[v] = Ops::loadMask (offset + 4 * v);
        }
        const M entry = Ops::loadMask (entryLane);
        const F floor = Ops::splat (stateFloor);

        // Filling and draining, only the vectors holding a section with a
        // sample of this block at iteration t run: lane k works on sample
        // t - (k - pad). A vector with no such lane feeds only vectors
        // above it that have none either, so skipping it changes nothing
        // that reaches a sample or a state, and a short block no longer pays
        // for every section on each of its fill and drain iterations.
        auto busyVectors = [&] (int t, int& lowest, int& highest)
        {
            highest = std::min (V - 1, (t + pad) / 4);
            const int firstBusySection = t - count + 1;
            lowest = firstBusySection > 0 ? std::max (0, (firstBusySection + pad) / 4) : 0;
        };

        auto step = [&] (auto maskedTag, int t, float input)
        {
            constexpr bool masked = decltype (maskedTag)::value;
            int lowest = 0, highest = V - 1;
            if constexpr (masked)
                busyVectors (t, lowest, highest);
            // Highest vector first, so each one still sees the previous
            // outputs of the vector below it.
#pragma GCC unroll 8
            for (int v = V - 1; v >= 0; --v)
            {
                if (masked && (v > highest || v < lowest))
                    continue;
                F x;
                if (v > 0)
                    x = Ops::shiftIn (y[v - 1], y[v]);
                else
                    x = Ops::select (entry, Ops::splat (input), Ops::shiftIn (Ops::splat (input), y[0]));
                x = Ops::mul (x, inScale[v]);

                F n1 = s1[v], n2 = s2[v];
                const F out = biquadStep<Ops> (x, n1, n2, b0[v], b1[v], b2[v], a1[v], a2[v], floor);

                if constexpr (masked)
                {
                    const M on = Ops::active (t, sampleOffset[v], count);
                    s1[v] = Ops::select (on, n1, s1[v]);
                    s2[v] = Ops::select (on, n2, s2[v]);
                }
                else
                {
                    s1[v] = n1;
                    s2[v] = n2;
                }
                y[v] = out;
            }
        };
        using Masked = std::integral_constant<bool, true>;
        using Steady = std::integral_constant<bool, false>;

        // Iteration t feeds sample t in and takes sample t - (laneCount - 1)
        // out of the last section; the first and last laneCount - 1
        // iterations fill and drain the wavefront, and lanes without a
        // sample of this block keep their state.
        const int last = laneCount - 1;
        const int total = count + last;
        const int steadyEnd = count > last ? count : last;

        int t = 0;
        for (; t < last; ++t)
            step (Masked(), t, t < count ? samples[t] : 0.0f);

        for (; t < steadyEnd; ++t)
        {
            step (Steady(), t, samples[t]);
            const float out = Ops::top (y[V - 1]);
            samples[t - last] = applyOutputGain ? out * outputGain : out;
        }

        for (; t < total; ++t)
        {
            step (Masked(), t, 0.0f);
            const float out = Ops::top (y[V - 1]);
            samples[t - last] = applyOutputGain ? out * outputGain : out;
        }

        for (int v = 0; v < V; ++v)
        {
            Ops::store (c[6] + 4 * v, s1[v]);
            Ops::store (c[7] + 4 * v, s2[v]);
        }
        for (int section = 0; section < laneCount; ++section)
        {
            lanes[section].state[0] = c[6][section + pad];
            lanes[section].state[1] = c[7][section + pad];
        }
    }
};

template <class Ops>
void runPass (const Lane* lanes, int laneCount, bool applyOutputGain, float outputGain, float* samples, int count)
{
    switch ((laneCount + 3) / 4)
    {
        case 1: Pass<Ops, 1>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 2: Pass<Ops, 2>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 3: Pass<Ops, 3>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 4: Pass<Ops, 4>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 5: Pass<Ops, 5>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 6: Pass<Ops, 6>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 7: Pass<Ops, 7>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        case 8: Pass<Ops, 8>::run (lanes, laneCount, applyOutputGain, outputGain, samples, count); break;
        default: break;
    }
}
static_assert (SosPipeline::maxLanesPerPass <= 32, "runPass dispatches up to eight vectors");

// Runs stages[first .. end) (all with sections) as one chain of lanes, split
// into passes of at most maxLanesPerPass sections of about equal length.
template <class Ops>
void runChain (Sos* const* stages, int first, int end, float* samples, int count)
{
    constexpr int maxLanes = 4 * Sos::maxSections;
    Lane lanes[maxLanes];
    int laneCount = 0;
    float carriedGain = 1.0f;
    for (int s = first; s < end; ++s)
    {
        Sos& stage = *stages[s];
        for (int k = 0; k < stage.sectionCount; ++k)
        {
            const float* row = stage.coefficients + 6 * k;
            lanes[laneCount++] = { row[0], row[1], row[2], row[4], row[5], k == 0 ? carriedGain : 1.0f, stage.state[k] };
        }
        carriedGain = stage.gains[stage.sectionCount];
    }

    const float outputGain = carriedGain;
    const int passes = (laneCount + SosPipeline::maxLanesPerPass - 1) / SosPipeline::maxLanesPerPass;
    int start = 0;
    for (int p = 0; p < passes; ++p)
    {
        const int length = (laneCount - start) / (passes - p);
        const bool lastPass = p == passes - 1;
        runPass<Ops> (lanes + start, length, lastPass && outputGain != 1.0f, outputGain, samples, count);
        start += length;
    }
}

template <class Ops>
void applyStages (Sos* const* stages, int stageCount, float* samples, int count)
{
    if (count <= 0)
        return;

    // Consecutive cascades with sections form one chain of lanes (at most
    // four cascades of 25 at a time). A cascade without sections only
    // applies its gain, exactly as SosApply does.
    int s = 0;
    while (s < stageCount)
    {
        if (stages[s]->sectionCount <= 0)
        {
            stages[s]->SosApply (samples, count);
            ++s;
            continue;
        }
        int end = s;
        while (end < stageCount && end - s < 4 && stages[end]->sectionCount > 0)
            ++end;
        runChain<Ops> (stages, s, end, samples, count);
        s = end;
    }
}
} // namespace

void SosPipeline::Apply (Sos* const* stages, int stageCount, float* samples, int count)
{
#ifdef GRAVELMOOR_VECTOR_LANES
    applyStages<VectorOps> (stages, stageCount, samples, count);
#else
    applyStages<PortableOps> (stages, stageCount, samples, count);
#endif
}

void SosPipeline::ApplyPortable (Sos* const* stages, int stageCount, float* samples, int count)
{
    applyStages<PortableOps> (stages, stageCount, samples, count);
}
