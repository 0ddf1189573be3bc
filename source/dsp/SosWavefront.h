#pragma once

// The section wavefront behind SosPipeline, written once for any lane type
// of Lanes.h and LanesWide.h. SosPipeline.cpp instantiates it for the lanes
// every processor runs, SosPipelineWide.cpp for the AVX2 lanes.

#include "Biquad.h"
#include "Lanes.h"
#include "Sos.h"
#include "SosPipeline.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sos_wavefront
{
// The sections of a chain as lanes of the wavefront: for each, its row of the
// coefficient table (b0 b1 b2 a0 a1 a2), its state, and inScale, the output
// gain of the cascade before it when the section starts a new cascade (1
// otherwise): multiplying by it is the same rounding step SosApply performs
// on the block. One array per field: the gathering is then a few plain
// stores per section.
struct Lanes
{
    const float* row[SosPipeline::maxStagesPerChain * Sos::maxSections];
    float* state[SosPipeline::maxStagesPerChain * Sos::maxSections];
    float inScale[SosPipeline::maxStagesPerChain * Sos::maxSections];
};

// One pass's sections laid out for its lanes: b0 b1 b2 a1 a2 and inScale,
// one array each, the sections in the top laneCount lanes and zeros (inScale
// 1) below; the entry mask (the lowest section's lane); and each section's
// state.
struct PassLanes
{
    const float (*lane)[SosPipeline::maxLanesPerPass];
    const int32_t* entryLane;
    float* const* state;
    int laneCount;
};

// Lays sections first .. first + laneCount - 1 of a chain out for a pass of
// `width` lanes.
inline void gatherPass (const Lanes& lanes, int first, int laneCount, int width,
                        float (*lane)[SosPipeline::maxLanesPerPass], int32_t* entryLane)
{
    const int pad = width - laneCount;
    for (int k = 0; k < pad; ++k)
    {
        for (int i = 0; i < 6; ++i)
            lane[i][k] = 0.0f;
        lane[5][k] = 1.0f;
        entryLane[k] = 0;
    }
    for (int k = pad; k < width; ++k)
    {
        const int section = first + k - pad;
        const float* row = lanes.row[section];
        lane[0][k] = row[0];
        lane[1][k] = row[1];
        lane[2][k] = row[2];
        lane[3][k] = row[4];
        lane[4][k] = row[5];
        lane[5][k] = lanes.inScale[section];
        entryLane[k] = k == pad ? -1 : 0;
    }
}

// The lanes of the pass that runs laneCount sections on vectors of W.
constexpr int passWidth (int laneCount, int W) { return (laneCount + W - 1) / W * W; }

//==============================================================================
// One wavefront pass over V vectors of W = Ops::width lanes. The sections
// occupy the top laneCount lanes; the input enters at the lowest of them and
// the result leaves from lane W V - 1. Lanes below the first section are
// padding whose values never reach a section.
//
// Iteration t feeds sample t in and takes sample t - (laneCount - 1) out of
// the last section: lane k works on sample t - (k - pad).
//
// At the edges of the block (while the wavefront fills and drains) some
// lanes of a vector have no sample of this block. Those lanes run along with
// their vector all the same, on values that only ever reach other such lanes,
// never a sample or a kept state: a section's state is put back to the
// block's start just before its first sample, and kept just after its last,
// which costs two selects on one vector per iteration. Vectors with no lane
// on a sample of this block are skipped: such a vector feeds only vectors
// above it that have none either.
template <class Ops, int V>
struct Pass
{
    using F = typename Ops::F;
    using M = typename Ops::M;
    static constexpr int W = Ops::width;
    static constexpr int width = W * V;

    // The running states and outputs; begin: the states the block began
    // with; end: each section's state after its last sample.
    F b0[V], b1[V], b2[V], a1[V], a2[V], inScale[V], s1[V], s2[V], y[V];
    F begin1[V], begin2[V], end1[V], end2[V];
    M entry;
    F floor;

    // One iteration over the vectors lo to hi, highest first, so each one
    // still sees the previous outputs of the vector below it. The section in
    // lane startLane of vector startVector (if any) takes its first sample
    // now; the one in lane finishLane of vector finishVector its last.
    GRAVELMOOR_ALWAYS_INLINE void iterate (int lo, int hi, float input, int startVector, int startLane, int finishVector, int finishLane)
    {
#pragma GCC unroll 8
        for (int v = V - 1; v >= 0; --v)
        {
            if (v > hi || v < lo)
                continue;
            F n1 = s1[v], n2 = s2[v];
            if (v == startVector)
            {
                const M starting = Ops::onlyLane (startLane);
                n1 = Ops::select (starting, begin1[v], n1);
                n2 = Ops::select (starting, begin2[v], n2);
            }

            F x;
            if (v > 0)
                x = Ops::shiftIn (y[v - 1], y[v]);
            else
                x = Ops::select (entry, Ops::splat (input), Ops::shiftIn (Ops::splat (input), y[0]));
            x = Ops::mul (x, inScale[v]);
            y[v] = biquadStep<Ops> (x, n1, n2, b0[v], b1[v], b2[v], a1[v], a2[v], floor);
            s1[v] = n1;
            s2[v] = n2;

            if (v == finishVector)
            {
                const M finishing = Ops::onlyLane (finishLane);
                end1[v] = Ops::select (finishing, n1, end1[v]);
                end2[v] = Ops::select (finishing, n2, end2[v]);
            }
        }
    }

    // The same with the vectors and the edge vectors known when compiled
    // (iterate is inlined, so the checks fold away).
    template <int Lo, int Hi, int StartVector, int FinishVector>
    void iterateFixed (float input, int startLane, int finishLane)
    {
        iterate (Lo, Hi, input, StartVector, startLane, FinishVector, finishLane);
    }

    // Inlined into runPass: called on its own, its steady loop came out
    // about 7 instructions a sample longer for the cabinet.
    GRAVELMOOR_ALWAYS_INLINE static void run (const PassLanes& lanes, bool applyOutputGain, float outputGain, float* samples, int count)
    {
        const int laneCount = lanes.laneCount;
        const int pad = width - laneCount;
        const int last = laneCount - 1;
        const int total = count + last;

        // The states; padding lanes hold zeros.
        float c[2][width];
        for (int k = 0; k < pad; ++k)
            c[0][k] = c[1][k] = 0.0f;
        for (int k = pad; k < width; ++k)
        {
            const float* state = lanes.state[k - pad];
            c[0][k] = state[0];
            c[1][k] = state[1];
        }

        Pass p;
        for (int v = 0; v < V; ++v)
        {
            p.b0[v] = Ops::load (lanes.lane[0] + W * v);
            p.b1[v] = Ops::load (lanes.lane[1] + W * v);
            p.b2[v] = Ops::load (lanes.lane[2] + W * v);
            p.a1[v] = Ops::load (lanes.lane[3] + W * v);
            p.a2[v] = Ops::load (lanes.lane[4] + W * v);
            p.inScale[v] = Ops::load (lanes.lane[5] + W * v);
            p.s1[v] = p.begin1[v] = p.end1[v] = Ops::load (c[0] + W * v);
            p.s2[v] = p.begin2[v] = p.end2[v] = Ops::load (c[1] + W * v);
            p.y[v] = Ops::splat (0.0f);
        }
        p.entry = Ops::loadMask (lanes.entryLane);
        p.floor = Ops::splat (stateFloor);

        auto output = [&] (int t)
        {
            const float out = Ops::top (p.y[V - 1]);
            samples[t - last] = applyOutputGain ? out * outputGain : out;
        };

        // Every section starts in iterations 0 to last and finishes in
        // count - 1 to total - 1.
        if (count - 1 > last)
        {
            // Apart, as in any block longer than the chain: each vector in
            // turn holds the section that starts, and then the one that
            // finishes, and every lane is on a sample in between.
            forEachVector ([&] (auto f)
            {
                constexpr int F = decltype (f)::value;
                const int tEnd = std::min (last + 1, W * F + W - pad);
                for (int t = std::max (0, W * F - pad); t < tEnd; ++t)
                    p.template iterateFixed<0, F, F, -1> (samples[t], t + pad - W * F, 0);
            });
            output (last);
            for (int t = last + 1; t < count - 1; ++t)
            {
                p.template iterateFixed<0, V - 1, -1, -1> (samples[t], 0, 0);
                output (t);
            }
            forEachVector ([&] (auto f)
            {
                constexpr int F = decltype (f)::value;
                const int tEnd = std::min (total, W * F + W - pad + count - 1);
                for (int t = std::max (count - 1, W * F - pad + count - 1); t < tEnd; ++t)
                {
                    p.template iterateFixed<F, V - 1, -1, F> (t < count ? samples[t] : 0.0f, 0, t - count + 1 + pad - W * F);
                    output (t);
                }
            });
        }
        else
        {
            // A block no longer than the chain: starts and finishes overlap.
            for (int t = 0; t < total; ++t)
            {
                const int hi = std::min (V - 1, (t + pad) / W);
                const int firstBusySection = t - count + 1;
                const int lo = firstBusySection > 0 ? (firstBusySection + pad) / W : 0;
                int startVector = -1, startLane = 0, finishVector = -1, finishLane = 0;
                if (t <= last) // section t takes sample 0
                {
                    startVector = (t + pad) / W;
                    startLane = (t + pad) % W;
                }
                if (firstBusySection >= 0) // that section takes sample count - 1
                {
                    finishVector = (firstBusySection + pad) / W;
                    finishLane = (firstBusySection + pad) % W;
                }
                p.iterate (lo, hi, t < count ? samples[t] : 0.0f, startVector, startLane, finishVector, finishLane);
                if (t >= last)
                    output (t);
            }
        }

        for (int v = 0; v < V; ++v)
        {
            Ops::store (c[0] + W * v, p.end1[v]);
            Ops::store (c[1] + W * v, p.end2[v]);
        }
        for (int k = pad; k < width; ++k)
        {
            float* state = lanes.state[k - pad];
            state[0] = c[0][k];
            state[1] = c[1][k];
        }
    }

    // Calls op (std::integral_constant<int, f>) for f = 0 to V - 1 in turn.
    template <class Op>
    static void forEachVector (Op&& op)
    {
        forEachVector (op, std::make_integer_sequence<int, V>());
    }

    template <class Op, int... f>
    static void forEachVector (Op& op, std::integer_sequence<int, f...>)
    {
        (op (std::integral_constant<int, f>()), ...);
    }
};

template <class Ops, int V = 1>
void runPass (const PassLanes& lanes, bool applyOutputGain, float outputGain, float* samples, int count)
{
    // Instantiated for 1 up to the vectors a pass of maxLanesPerPass needs.
    if constexpr ((V - 1) * Ops::width < SosPipeline::maxLanesPerPass)
    {
        if (lanes.laneCount <= 0)
            return;
        if (lanes.laneCount <= V * Ops::width)
            Pass<Ops, V>::run (lanes, applyOutputGain, outputGain, samples, count);
        else
            runPass<Ops, V + 1> (lanes, applyOutputGain, outputGain, samples, count);
    }
}

// Whether a layout was gathered for these stages on lanes of this width.
inline bool layoutFits (const SosPipeline::Layout& layout, int laneWidth, Sos* const* stages, int stageCount)
{
    if (layout.laneWidth != laneWidth || layout.stageCount != stageCount)
        return false;
    for (int s = 0; s < stageCount; ++s)
        if (layout.stage[s] != stages[s] || layout.coefficients[s] != stages[s]->coefficients
            || layout.gains[s] != stages[s]->gains || layout.sections[s] != stages[s]->sectionCount)
            return false;
    return true;
}

// Runs stages[first .. end) (all with sections) as one chain of lanes, split
// into passes of at most maxLanesPerPass sections of about equal length. A
// chain of one pass uses and keeps `layout` when there is one.
template <class Ops>
void runChain (Sos* const* stages, int first, int end, float* samples, int count, SosPipeline::Layout* layout)
{
    auto runKept = [&]
    {
        const PassLanes pass { layout->lane, layout->entryLane, layout->state, layout->laneCount };
        runPass<Ops> (pass, layout->outputGain != 1.0f, layout->outputGain, samples, count);
    };
    if (layout != nullptr && layoutFits (*layout, Ops::width, stages + first, end - first))
    {
        runKept();
        return;
    }

    Lanes lanes;
    int laneCount = 0;
    float carriedGain = 1.0f;
    for (int s = first; s < end; ++s)
    {
        Sos& stage = *stages[s];
        for (int k = 0; k < stage.sectionCount; ++k)
        {
            lanes.row[laneCount + k] = stage.coefficients + 6 * k;
            lanes.state[laneCount + k] = stage.state[k];
            lanes.inScale[laneCount + k] = 1.0f;
        }
        lanes.inScale[laneCount] = carriedGain;
        laneCount += stage.sectionCount;
        carriedGain = stage.gains[stage.sectionCount];
    }

    const float outputGain = carriedGain;
    if (layout != nullptr && laneCount <= SosPipeline::maxLanesPerPass)
    {
        SosPipeline::Layout& kept = *layout;
        kept.stageCount = end - first;
        for (int s = first; s < end; ++s)
        {
            kept.stage[s - first] = stages[s];
            kept.coefficients[s - first] = stages[s]->coefficients;
            kept.gains[s - first] = stages[s]->gains;
            kept.sections[s - first] = stages[s]->sectionCount;
        }
        kept.laneWidth = Ops::width;
        kept.laneCount = laneCount;
        kept.outputGain = outputGain;
        std::copy (lanes.state, lanes.state + laneCount, kept.state);
        gatherPass (lanes, 0, laneCount, passWidth (laneCount, Ops::width), kept.lane, kept.entryLane);
        runKept();
        return;
    }

    const int passes = (laneCount + SosPipeline::maxLanesPerPass - 1) / SosPipeline::maxLanesPerPass;
    int start = 0;
    for (int p = 0; p < passes; ++p)
    {
        const int length = (laneCount - start) / (passes - p);
        const bool lastPass = p == passes - 1;
        float lane[6][SosPipeline::maxLanesPerPass];
        int32_t entryLane[SosPipeline::maxLanesPerPass];
        gatherPass (lanes, start, length, passWidth (length, Ops::width), lane, entryLane);
        const PassLanes pass { lane, entryLane, lanes.state + start, length };
        runPass<Ops> (pass, lastPass && outputGain != 1.0f, outputGain, samples, count);
        start += length;
    }
}

template <class Ops>
void applyStages (Sos* const* stages, int stageCount, float* samples, int count, SosPipeline::Layout* layout)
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
        int laneCount = 0;
        while (end < stageCount && end - s < SosPipeline::maxStagesPerChain && stages[end]->sectionCount > 0)
            laneCount += stages[end++]->sectionCount;

        // Filling and draining the wavefront costs about 170 instructions a
        // section, and each sample about 50 a vector of lanes; one section
        // over one sample on its own costs about 27 (measured with
        // callgrind). So a block much shorter than the chain (a tuner
        // decimator's few samples, a host's blocks of 8) runs the cascades one
        // after the other instead, which gives the same bits.
        const int vectors = (laneCount + Ops::width - 1) / Ops::width;
        if (count * (27 * laneCount - 50 * vectors) < 170 * laneCount)
            for (int k = s; k < end; ++k)
                stages[k]->SosApply (samples, count);
        else
            // The caller's layout is for the whole of its stages.
            runChain<Ops> (stages, s, end, samples, count, s == 0 && end == stageCount ? layout : nullptr);
        s = end;
    }
}

// applyStages over the AVX2 lanes (SosPipelineWide.cpp); only to be called
// where LaneKernels::available (LaneKernel::vector8).
void applyStagesWide (Sos* const* stages, int stageCount, float* samples, int count, SosPipeline::Layout* layout);
} // namespace sos_wavefront
