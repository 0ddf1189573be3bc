// The delay and reverb lines are addressed as rings plus a parked part, so
// that a call costs O(N) whatever the delay. Their output must nevertheless be
// bit-identical to the plain formulation, in which the whole line is shifted
// by one block move per call. These tests run that plain formulation, written
// out here, side by side with the shipped code on random input, random block
// sizes and knob changes between blocks, and compare every sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "pedals/effects/PedalEffects.h"

namespace
{
constexpr int maxBlock = PedalEffects::maxBlock;

// One line shifted by a block move per call.
struct PlainLine
{
    explicit PlainLine (int size) : line ((size_t) size, 0.0f) {}

    std::vector<float> line;
    std::vector<float> delayed = std::vector<float> ((size_t) maxBlock, 0.0f);
    std::vector<float> work = std::vector<float> ((size_t) maxBlock, 0.0f);

    void step (int m, int n)
    {
        ASSERT_GE (m, 0);
        ASSERT_LE (m + n, (int) line.size());
        std::memmove (line.data(), line.data() + n, sizeof (float) * (size_t) m);
        std::memcpy (line.data() + m, work.data(), sizeof (float) * (size_t) n);
        std::memcpy (delayed.data(), line.data(), sizeof (float) * (size_t) n);
    }
};

// The delay pedal over a plain line.
struct PlainDelay
{
    PlainLine line { PedalEffects::delayLineSize };

    void process (float* x, int n, int sr, const float* knobs)
    {
        const float mix = knobs[0];
        const float time = std::min (2000.0f, knobs[1] * 2000.0f);
        const float feedback = knobs[2];
        for (int i = 0; i < n; ++i)
            line.work[(size_t) i] = line.delayed[(size_t) i] * feedback + x[i];
        line.step ((int) ((float) sr * time * 0.001f) - 1, n);
        for (int i = 0; i < n; ++i)
            x[i] = x[i] + line.delayed[(size_t) i] * mix;
    }
};

// The reverb over plain lines.
struct PlainReverb
{
    std::vector<PlainLine> combs = std::vector<PlainLine> (4, PlainLine (PedalEffects::reverbLineSize));
    std::vector<PlainLine> allPasses = std::vector<PlainLine> (3, PlainLine (PedalEffects::reverbLineSize));
    std::vector<float> out = std::vector<float> ((size_t) maxBlock, 0.0f);

    void process (float* x, int n, int sr, const float* knobs)
    {
        const float roomSize = knobs[0], rf = knobs[1], mix = knobs[2], el = knobs[3];
        const float combLength[4] = { 1116.0f, 1356.0f, 1422.0f, 1617.0f };
        const float combGain[4] = { 0.805f, 0.827f, 0.783f, 0.764f };
        const float allPassLength[3] = { 225.0f, 341.0f, 441.0f };

        const float room = (float) std::min (0.3, (double) (int) (roomSize * 40.0f + 10.0f) * 0.00294);
        for (int k = 0; k < 4; ++k)
        {
            const float delay = std::min (0.3f, room * combLength[k] / 1618.0f);
            const float g = (float) ((double) (combGain[k] * rf) / 0.828);
            PlainLine& c = combs[(size_t) k];
            for (int i = 0; i < n; ++i)
                c.work[(size_t) i] = c.delayed[(size_t) i] * g + x[i];
            c.step ((int) (delay * (float) sr) - 1, n);
        }
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < n; ++i)
                x[i] = combs[(size_t) k].delayed[(size_t) i] * 0.25f * mix * (1.0f - el) + x[i];
        for (int k = 0; k < 3; ++k)
        {
            const float delay = std::min (0.3f, room * allPassLength[k] / 1618.0f);
            const float g = (float) ((double) (0.7f * rf) / 0.828);
            PlainLine& a = allPasses[(size_t) k];
            for (int i = 0; i < n; ++i)
                a.work[(size_t) i] = x[i] - a.delayed[(size_t) i] * g;
            a.step ((int) (delay * (float) sr) - 1, n);
            for (int i = 0; i < n; ++i)
                out[(size_t) i] = a.work[(size_t) i] * g + a.delayed[(size_t) i];
            for (int i = 0; i < n; ++i)
                x[i] = out[(size_t) i] * 0.25f * mix * el + x[i];
        }
    }
};

std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Index of the first sample whose bits differ, or -1.
int firstDifference (const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return i;
    return -1;
}

// Block sizes spread over 1 .. 8192 on a log scale, so that small host
// blocks are as common as large ones.
int randomBlockSize (std::mt19937& rng)
{
    std::uniform_real_distribution<double> logSize (0.0, std::log (8192.0));
    return std::clamp ((int) std::lround (std::exp (logSize (rng))), 1, maxBlock);
}

struct Scenario
{
    const char* name;
    std::uint32_t seed;
    int blocks;
    double knobChangeChance; // per block
    double rateChangeChance; // per block: the other working rate
};

void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

class PedalLineIdentity : public ::testing::TestWithParam<Scenario>
{
protected:
    // Runs the shipped effect and the plain one on the same random blocks
    // and knob settings and compares every output sample.
    template <typename Plain>
    void runSideBySide (int type, int knobCount, Plain& plain)
    {
        const Scenario& s = GetParam();
        std::mt19937 rng (s.seed);
        std::uniform_real_distribution<float> knob (0.001f, 1.0f);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::uniform_real_distribution<double> chance (0.0, 1.0);

        auto shipped = std::make_unique<PedalEffects>();
        std::vector<float> a ((size_t) maxBlock), b ((size_t) maxBlock);
        float knobs[5] = {};
        for (int k = 0; k < knobCount; ++k)
            knobs[k] = knob (rng);
        int sr = 48000;
        long long position = 0;

        for (int block = 0; block < s.blocks; ++block)
        {
            if (chance (rng) < s.knobChangeChance)
                for (int k = 0; k < knobCount; ++k)
                    knobs[k] = knob (rng);
            if (chance (rng) < s.rateChangeChance)
                sr = sr == 48000 ? 44100 : 48000;

            const int n = randomBlockSize (rng);
            // Bursts of signal and of silence, so that echoes of old audio
            // read back from the line stand out against zeros.
            const bool silent = chance (rng) < 0.3;
            for (int i = 0; i < n; ++i)
                a[(size_t) i] = b[(size_t) i] = silent ? 0.0f : sample (rng);

            shipped->process (type, a.data(), n, sr, knobs);
            plain.process (b.data(), n, sr, knobs);
            if (HasFatalFailure())
                return;

            const int diff = firstDifference (a.data(), b.data(), n);
            ASSERT_EQ (diff, -1) << "block " << block << " (n " << n << ", rate " << sr
                                 << ", sample " << position + diff << "): shipped "
                                 << a[(size_t) std::max (diff, 0)] << ", plain "
                                 << b[(size_t) std::max (diff, 0)];
            position += n;
        }
    }
};

TEST_P (PedalLineIdentity, DelayMatchesBlockMoveFormulation)
{
    auto plain = std::make_unique<PlainDelay>();
    runSideBySide (DELAY, 3, *plain);
}

TEST_P (PedalLineIdentity, ReverbMatchesBlockMoveFormulation)
{
    auto plain = std::make_unique<PlainReverb>();
    runSideBySide (REVERB, 4, *plain);
}

INSTANTIATE_TEST_SUITE_P (
    RandomBlocks,
    PedalLineIdentity,
    ::testing::Values (
        // Steady knobs: the ring path without boundary traffic, except where
        // the block size changes.
        Scenario { "SteadyKnobs", 11u, 300, 0.0, 0.0 },
        // A knob change between most blocks: the delay shrinks and grows,
        // parking old audio and reading it back.
        Scenario { "KnobChangeEveryBlock", 23u, 400, 0.9, 0.0 },
        // Occasional changes of knobs and of the working rate.
        Scenario { "OccasionalChanges", 37u, 400, 0.2, 0.05 }),
    [] (const ::testing::TestParamInfo<Scenario>& info) { return std::string (info.param.name); });

// The line on its own, small enough that random delays keep crossing the
// boundary between the ring and the parked part: after every call, every
// sample of the line (not only the delayed block) must equal the plain line.
TEST (PedalBlockDelayLine, WholeLineMatchesBlockMoveAfterEveryCall)
{
    constexpr int size = 3001;
    constexpr int block = 700;
    auto line = std::make_unique<BlockDelayLine<size, block>>();
    std::vector<float> plain ((size_t) size, 0.0f);
    std::vector<float> plainDelayed ((size_t) block, 0.0f);

    std::mt19937 rng (5u);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, block);
    std::uniform_real_distribution<double> chance (0.0, 1.0);
    int m = 0;

    for (int call = 0; call < 5000; ++call)
    {
        const int n = blockSize (rng);
        if (chance (rng) < 0.5 || m + n > size)
            m = std::uniform_int_distribution<int> (0, size - n) (rng);

        for (int i = 0; i < n; ++i)
            line->work[i] = sample (rng);

        std::memmove (plain.data(), plain.data() + n, sizeof (float) * (size_t) m);
        std::memcpy (plain.data() + m, line->work, sizeof (float) * (size_t) n);
        std::memcpy (plainDelayed.data(), plain.data(), sizeof (float) * (size_t) n);
        line->step (m, n);

        ASSERT_EQ (firstDifference (line->delayed, plainDelayed.data(), n), -1) << "call " << call;
        for (int p = 0; p < size; ++p)
            ASSERT_EQ (bitsOf (line->at (p)), bitsOf (plain[(size_t) p]))
                << "call " << call << " (m " << m << ", n " << n << "), line index " << p;
    }
}

// Delays the line cannot hold are clamped instead of overrunning it.
TEST (PedalBlockDelayLine, OutOfRangeDelaysAreClamped)
{
    auto line = std::make_unique<BlockDelayLine<100, 10>>();
    for (int i = 0; i < 10; ++i)
        line->work[i] = (float) (i + 1);

    line->step (1000, 10); // clamped to 90: the block comes back 90 samples later
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (line->delayed[i], 0.0f);
    EXPECT_EQ (line->at (99), 10.0f);

    line->step (-5, 10); // clamped to 0: the block comes straight out
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (line->delayed[i], (float) (i + 1));
}
} // namespace
