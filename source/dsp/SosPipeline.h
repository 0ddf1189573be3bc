#pragma once

#include "LaneKernel.h"
#include "Sos.h"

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

    // Filters `count` samples in place through stages[0], then stages[1], ...
    // each followed by its output gain, like calling SosApply on each in turn.
    static void Apply (Sos* const* stages, int stageCount, float* samples, int count);

    static void Apply (Sos& stage, float* samples, int count)
    {
        Sos* const stages[1] = { &stage };
        Apply (stages, 1, samples, count);
    }

    // The same computation on the given lanes (the widest available one when
    // that one is not); Apply runs LaneKernels::widest(). For the tests and
    // benchmarks that hold the kernels against each other.
    static void ApplyWith (LaneKernel kernel, Sos* const* stages, int stageCount, float* samples, int count);
};
