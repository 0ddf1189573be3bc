#pragma once

#include "LaneKernel.h"
#include "Sos.h"

#include <cstdint>

// Runs Sos cascades as a wavefront: section k works on sample i while section
// k + 1 works on sample i - 1, four or eight neighbouring sections to a SIMD
// vector, depending on the processor (LaneKernel.h). A section's recursion
// is a serial chain of about ten dependent float operations per sample;
// running the sections one after another over the block leaves that latency
// exposed once per section, while the wavefront overlaps the chains of all
// sections in flight.
//
// Every section performs exactly the operations of Sos::SosApply in the same
// order on the same values (including the |y| < 1e-10 and state-floor
// flushes and the output gains between cascades), so the samples and the
// states left in the Sos objects are bit-identical to running SosApply on
// each cascade in turn.
struct SosPipeline
{
    // Sections handled in one wavefront pass (the whole cabinet stage fits);
    // longer chains run in passes of about equal length.
    static constexpr int maxLanesPerPass = 32;
    // Consecutive cascades run as one chain of lanes, at most this many.
    static constexpr int maxStagesPerChain = 4;

    // A chain of one pass as its lanes: the sections' coefficients gathered
    // from their table rows into one array per coefficient, and where their
    // states are. Gathering costs about 25 instructions a section; a caller
    // whose chain stays the same from block to block (the cabinet, a rate
    // converter) keeps a Layout, so that it is done once. It is gathered
    // again whenever the stages, their tables or the lane width differ from
    // those it was gathered for: every Sos points at a static table, so the
    // same pointers mean the same coefficients.
    struct Layout
    {
        int stageCount = 0; // 0 until gathered
        const Sos* stage[maxStagesPerChain] = {};
        const float* coefficients[maxStagesPerChain] = {};
        const float* gains[maxStagesPerChain] = {};
        int sections[maxStagesPerChain] = {};
        int laneWidth = 0;     // lanes per vector of the kernel it was gathered for
        int laneCount = 0;     // sections, in the top lanes of the pass
        float outputGain = 1.0f;
        float* state[maxLanesPerPass] = {}; // per section
        // b0 b1 b2 a1 a2 and the input scale per lane (see sos_wavefront).
        float lane[6][maxLanesPerPass] = {};
        std::int32_t entryLane[maxLanesPerPass] = {};
    };

    // Filters `count` samples in place through stages[0], then stages[1], ...
    // each followed by its output gain, like calling SosApply on each in turn.
    // With a layout, the one the caller keeps for these stages.
    static void Apply (Sos* const* stages, int stageCount, float* samples, int count, Layout* layout = nullptr);

    static void Apply (Sos& stage, float* samples, int count, Layout* layout = nullptr)
    {
        Sos* const stages[1] = { &stage };
        Apply (stages, 1, samples, count, layout);
    }

    // The same computation on the given lanes (the widest available one when
    // that one is not); Apply runs LaneKernels::widest(). For the tests and
    // benchmarks that hold the kernels against each other.
    static void ApplyWith (LaneKernel kernel, Sos* const* stages, int stageCount, float* samples, int count,
                           Layout* layout = nullptr);
};
