/*
 * Checks that the multi-cascade pipeline, on every lane kernel this machine offers, gives the same
 * output bits and leaves the same filter states as running each Sos cascade over the whole block
 * in turn. Chain builds random stable cascades from a seeded generator. testSignal and
 * blockLengths cut a hard input into awkward blocks. expectIdenticalToSectionMajor runs copies of
 * the stages as a reference beside the pipeline and compares the two after every block. The chain,
 * the block lengths and the signal all draw from one generator in that order, so each seed fixes
 * the whole case.
 */
#include "dsp/SosPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// A chain of Sos cascades with random stable sections, owning its tables.
struct Chain
{
    // Each cascade owns a coefficient table of 25 rows of six and a gain table of 26. When the
    // vector grows, only the unique pointers move, so the row and gain pointers handed to
    // configure stay valid.
    std::vector<std::unique_ptr<float[]>> tables;
    // pointers() hands out addresses of these elements, so no stage may be added after it is
    // called.
    std::vector<Sos> stages;

    Chain (const std::vector<int>& sectionCounts, bool unityGains, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int sections : sectionCounts)
        {
            tables.emplace_back (new float[6 * 25]);
            tables.emplace_back (new float[26]);
            float* rows = tables[tables.size() - 2].get();
            float* gains = tables.back().get();
            for (int k = 0; k < sections; ++k)
            {
                // Row layout as filled below: entries 0 to 2 are the numerator, 3 is the leading
                // denominator term fixed at 1, and 4 and 5 are the remaining denominator terms.
                float* r = rows + 6 * k;
                // Complex or real pole pairs up to radius 0.985, any zeros.
                const float radius = 0.985f * std::sqrt (unit (rng));
                // About 70% of sections get a conjugate pair at an angle in [0, pi), with a1 = -2
                // r cos angle and a2 = r squared, so both poles lie at the radius. The rest get
                // two real poles, radius and other, whose sum and product give a1 and a2: 0.5 and
                // -0.2 give a1 = -0.3 and a2 = -0.1.
                if (unit (rng) < 0.7f)
                {
                    const float angle = 3.14159265f * unit (rng);
                    r[4] = -2.0f * radius * std::cos (angle);
                    r[5] = radius * radius;
                }
                else
                {
                    const float other = radius * (2.0f * unit (rng) - 1.0f);
                    r[4] = -(radius + other);
                    r[5] = radius * other;
                }
                r[0] = 3.0f * unit (rng) - 1.5f;
                r[1] = 4.0f * unit (rng) - 2.0f;
                r[2] = 3.0f * unit (rng) - 1.5f;
                r[3] = 1.0f;
                // Per-section gains stay 1; only the entry after the last section varies.
                gains[k] = 1.0f;
            }
            // The entry after the last section is exactly 1 in the unity cases, otherwise it is
            // drawn from 0.1 to 2.1.
            gains[sections] = unityGains ? 1.0f : 0.1f + 2.0f * unit (rng);

            Sos s;
            s.configure (rows, gains, sections);
            stages.push_back (s);
        }
    }

    std::vector<Sos*> pointers()
    {
        std::vector<Sos*> p;
        for (auto& s : stages)
            p.push_back (&s);
        return p;
    }
};

// Full-scale noise with runs of silence, tiny values around the 1e-10 output
// flush and the state flush quantum, and loud bursts.
std::vector<float> testSignal (int length, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (int i = 0; i < length; ++i)
    {
        // Regions of 97 samples cycle through six kinds. For example, i = 250 gives 250 / 97 = 2,
        // a run of tiny values. Region 5 puts negative zero on even samples and noise on odd ones.
        const int region = (i / 97) % 6;
        // This value is drawn on every sample, whatever the region, so the generator advances the
        // same way for any mix of regions.
        const float v = u (rng);
        x[i] = region == 0 ? v
             : region == 1 ? 0.0f
             : region == 2 ? v * 1.0e-10f
             : region == 3 ? v * 3.0e-7f
             : region == 4 ? v * 50.0f
             : (i % 2 == 0 ? -0.0f : v);
    }
    return x;
}

// Block lengths from one sample up, around the pipeline depths, and long.
std::vector<int> blockLengths (std::mt19937& rng)
{
    // The zero entry puts an empty block mid-stream. The random tail is drawn after the chain from
    // the same generator, so it depends on the case's section counts.
    std::vector<int> lengths { 1, 0, 2, 3, 1, 4, 5, 7, 13, 15, 16, 17, 27, 28, 29, 32, 1, 64, 100, 511, 512, 1000 };
    std::uniform_int_distribution<int> any (1, 700);
    for (int i = 0; i < 30; ++i)
        lengths.push_back (any (rng));
    return lengths;
}

using ApplyFunction = std::function<void (Sos* const*, int, float*, int)>;

struct PipelineCase
{
    std::string name;
    std::vector<int> sections;
    bool unityGains;
};

void expectIdenticalToSectionMajor (const PipelineCase& c, const ApplyFunction& apply, unsigned seed)
{
    std::mt19937 rng (seed);
    Chain chain (c.sections, c.unityGains, rng);
    // These copies run section-major as the reference. The pipeline works on chain.stages through
    // the pointers, so the two state sets can be compared after each block.
    std::vector<Sos> reference = chain.stages; // same tables, own states
    auto stages = chain.pointers();

    const auto lengths = blockLengths (rng);
    int total = 0;
    for (int n : lengths)
        total += n;
    const auto input = testSignal (total, rng);

    int position = 0;
    for (size_t b = 0; b < lengths.size(); ++b)
    {
        const int n = lengths[b];
        std::vector<float> expected (input.begin() + position, input.begin() + position + n);
        std::vector<float> actual = expected;
        position += n;

        // In the reference, each whole cascade runs over the whole block before the next cascade
        // starts.
        for (auto& s : reference)
            s.SosApply (expected.data(), n);
        apply (stages.data(), (int) stages.size(), actual.data(), n);

        // Zero-length blocks are among the cuts: their vectors hold no storage,
        // and memcmp must not be handed the null pointer.
        if (n > 0)
        {
            ASSERT_EQ (0, std::memcmp (expected.data(), actual.data(), sizeof (float) * (size_t) n))
                << "samples differ in block " << b << " of length " << n;
        }
        // States are compared bytewise too, so a kernel that matched the output but left different
        // state is caught here rather than on a later block; ASSERT ends the case at the first
        // difference.
        for (size_t s = 0; s < reference.size(); ++s)
            ASSERT_EQ (0, std::memcmp (reference[s].state, chain.stages[s].state, sizeof reference[s].state))
                << "state of stage " << s << " differs after block " << b;
    }
}

const std::vector<PipelineCase>& pipelineCases()
{
    static const std::vector<PipelineCase> cases {
        { "one section", { 1 }, false },
        { "anti-alias length", { 10 }, false },
        { "full cascade, unity gain", { 25 }, true },
        { "cabinet shape", { 25, 2, 1 }, false },
        { "cabinet shape, unity gains", { 25, 2, 1 }, true },
        { "empty cascade in between", { 3, 0, 5 }, false },
        { "four full cascades", { 25, 25, 25, 25 }, false },
        { "more cascades than one chain holds", { 4, 1, 4, 6, 4, 2 }, false },
    };
    return cases;
}

// Every lane width this processor runs: each must give what the plain
// section cascade gives, bit for bit.
std::vector<LaneKernel> availableKernels()
{
    std::vector<LaneKernel> kernels;
    // Only the kernels LaneKernels::available accepts are kept, so the lane-width tests cover
    // fewer kernels where the wider ones are missing.
    for (LaneKernel k : { LaneKernel::portable, LaneKernel::vector4, LaneKernel::vector8 })
        if (LaneKernels::available (k))
            kernels.push_back (k);
    return kernels;
}

// SosPipeline::Apply, which runs the widest.
const ApplyFunction apply = [] (Sos* const* stages, int stageCount, float* samples, int count)
{ SosPipeline::Apply (stages, stageCount, samples, count); };

ApplyFunction on (LaneKernel kernel)
{
    // The kernel is captured by value, so each returned function stays bound to the kernel it was
    // made with.
    return [kernel] (Sos* const* stages, int stageCount, float* samples, int count)
    { SosPipeline::ApplyWith (kernel, stages, stageCount, samples, count); };
}
} // namespace

TEST (SosPipeline, BitIdenticalToSectionMajorAcrossRandomBlocks)
{
    // Each case gets its own seed, so its chain, cuts and signal differ from those of the other
    // cases.
    unsigned seed = 1;
    for (const auto& c : pipelineCases())
    {
        SCOPED_TRACE (c.name);
        expectIdenticalToSectionMajor (c, apply, seed++);
    }
}

TEST (SosPipeline, EveryLaneWidthBitIdenticalToSectionMajor)
{
    // Seeds keep counting across kernels, so no two kernel-and-case runs share random tables.
    unsigned seed = 100;
    for (LaneKernel kernel : availableKernels())
    {
        SCOPED_TRACE (LaneKernels::name (kernel));
        for (const auto& c : pipelineCases())
        {
            SCOPED_TRACE (c.name);
            expectIdenticalToSectionMajor (c, on (kernel), seed++);
        }
    }
}

// Each count pads the lanes of the last vector differently, for either width.
TEST (SosPipeline, EverySectionCountBitIdentical)
{
    for (LaneKernel kernel : availableKernels())
        for (int sections = 1; sections <= 25; ++sections)
        {
            SCOPED_TRACE (std::string (LaneKernels::name (kernel)) + ", sections " + std::to_string (sections));
            expectIdenticalToSectionMajor ({ "", { sections }, false }, on (kernel), 1000u + (unsigned) sections);
        }
}

TEST (LaneKernels, TheWidestIsAvailableAndTheSameForEveryCall)
{
    const LaneKernel widest = LaneKernels::widest();
    EXPECT_TRUE (LaneKernels::available (widest));
    EXPECT_TRUE (LaneKernels::available (LaneKernel::portable));
    // The enum's integer order must rank the kernels: no available kernel may exceed the widest.
    for (LaneKernel k : availableKernels())
        EXPECT_LE ((int) k, (int) widest) << LaneKernels::name (k);
    // A second call must return the same kernel.
    EXPECT_EQ (widest, LaneKernels::widest());
    std::printf ("lane kernels here: widest %s\n", LaneKernels::name (widest));
}

TEST (SosPipeline, EmptyBlockChangesNothing)
{
    std::mt19937 rng (7);
    Chain chain ({ 25, 2 }, false, rng);
    auto stages = chain.pointers();
    auto signal = testSignal (300, rng);
    // 300 samples run first, so the states are not all zero and a stray update would show.
    SosPipeline::Apply (stages.data(), 2, signal.data(), 300);
    const std::vector<Sos> before = chain.stages;

    float sample = 0.25f;
    // A zero count and a negative count must both leave the sample and every state untouched.
    SosPipeline::Apply (stages.data(), 2, &sample, 0);
    SosPipeline::Apply (stages.data(), 2, &sample, -3);
    EXPECT_EQ (sample, 0.25f);
    for (size_t s = 0; s < before.size(); ++s)
        EXPECT_EQ (0, std::memcmp (before[s].state, chain.stages[s].state, sizeof before[s].state));
}

// A layout kept from block to block (as the cabinet and the converters keep
// theirs) gives the same bits, whichever lanes each block runs on; chains
// longer than one pass, or of more cascades than one chain holds, leave it
// aside.
TEST (SosPipeline, KeptLayoutBitIdenticalAcrossBlocksAndLaneWidths)
{
    const auto kernels = availableKernels();
    unsigned seed = 500;
    for (const auto& c : pipelineCases())
    {
        SCOPED_TRACE (c.name);
        SosPipeline::Layout layout;
        size_t block = 0;
        // The kernel changes every third block while one layout is kept throughout. With three
        // kernels, blocks 0 to 2 run on the first, 3 to 5 on the second, 6 to 8 on the third, and
        // 9 on the first again.
        expectIdenticalToSectionMajor (c, [&] (Sos* const* stages, int stageCount, float* samples, int count)
        { SosPipeline::ApplyWith (kernels[block++ / 3 % kernels.size()], stages, stageCount, samples, count, &layout); },
                                       seed++);
    }
}

// A stage pointed at another table (a new cabinet row) has its lanes
// gathered again.
TEST (SosPipeline, KeptLayoutFollowsAStageToAnotherTable)
{
    std::mt19937 rng (11);
    Chain chain ({ 25, 2, 1 }, false, rng);
    // This chain is built after the first one from the same generator, so its coefficients differ
    // from those of chain.
    const Chain other ({ 25, 2, 1 }, false, rng);
    std::vector<Sos> reference = chain.stages;
    auto stages = chain.pointers();
    SosPipeline::Layout layout;
    const auto input = testSignal (3000, rng);
    for (int b = 0; b < 6; ++b)
    {
        // At block 2, stages 0 and 2 take the tables of the other chain's stages 0 and 2. At block
        // 4 they swap, so stage 0 goes from 25 sections to one and stage 2 from one to 25. The
        // reference is pointed the same way.
        if (b == 2 || b == 4)
            for (int s : { 0, 2 })
            {
                const Sos& to = other.stages[(size_t) (b == 2 ? s : 2 - s)];
                chain.stages[(size_t) s].configure (to.coefficients, to.gains, to.sectionCount);
                reference[(size_t) s].configure (to.coefficients, to.gains, to.sectionCount);
            }
        std::vector<float> expected (input.begin() + 500 * b, input.begin() + 500 * (b + 1));
        std::vector<float> actual = expected;
        for (auto& s : reference)
            s.SosApply (expected.data(), 500);
        // The same layout is passed on every block, so it has to notice the changed tables and
        // section counts rather than reuse lanes gathered earlier.
        SosPipeline::Apply (stages.data(), 3, actual.data(), 500, &layout);
        ASSERT_EQ (0, std::memcmp (expected.data(), actual.data(), sizeof (float) * 500)) << "block " << b;
    }
}
