// Pedal effects as a whole: calls with nothing to do, state carried across
// blocks, and the compressor pedal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "PedalTestSupport.h"
#include "pedals/effects/PedalEffects.h"

namespace
{
using namespace pedaltest;

//==============================================================================
// Nothing to do: unknown types, empty and over-long blocks, no rate.

struct IgnoredCall
{
    const char* name;
    int type;
    int n;
    int sampleRate;
};

void PrintTo (const IgnoredCall& c, std::ostream* os) { *os << c.name; }

class PedalIgnoredCalls : public ::testing::TestWithParam<IgnoredCall>
{
};

TEST_P (PedalIgnoredCalls, LeaveSamplesAndStateUntouched)
{
    const IgnoredCall& c = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    std::vector<float> x = noise (maxBlock + 1, 0.5f, 3u);
    const std::vector<float> before = x;
    const float knobs[5] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

    fx->process (c.type, x.data(), c.n, c.sampleRate, knobs);

    EXPECT_EQ (x, before);
    EXPECT_EQ (fx->tremolo->phase, 0.0f);
    EXPECT_EQ (fx->chorus->phase, 0.0f);
    EXPECT_EQ (fx->delay->line.writePosition, 0);
    EXPECT_EQ (fx->drive->tone, -1.0f);
    EXPECT_EQ (fx->drive->sampleRate, 10000);
}

INSTANTIATE_TEST_SUITE_P (
    Pedal,
    PedalIgnoredCalls,
    ::testing::Values (IgnoredCall { "TypeBelowRange", -1, 512, 48000 },
                       IgnoredCall { "TypeAboveRange", 7, 512, 48000 },
                       IgnoredCall { "EmptyBlock", TREMOLO, 0, 48000 },
                       IgnoredCall { "NegativeLength", DELAY, -5, 48000 },
                       IgnoredCall { "BlockLongerThanTheWorkBlocks", TREMOLO, maxBlock + 1, 48000 },
                       IgnoredCall { "NoRate", DRIVE, 512, 0 }),
    [] (const ::testing::TestParamInfo<IgnoredCall>& info) { return std::string (info.param.name); });

//==============================================================================
// Every effect gives the same output however the signal is cut into blocks:
// its state (phases, envelopes, filters, histories and delay lines) carries
// over exactly from one call to the next.

struct PartitionCase
{
    const char* name;
    int type;
    float knobs[5];
    bool highQuality = false; // the shapers at four times the rate
};

void PrintTo (const PartitionCase& c, std::ostream* os) { *os << c.name; }

class PedalBlockPartition : public ::testing::TestWithParam<PartitionCase>
{
};

TEST_P (PedalBlockPartition, OutputDoesNotDependOnBlockBoundaries)
{
    const PartitionCase& c = GetParam();
    const std::vector<float> input = noise (40000, 0.8f, 17u);

    auto whole = std::make_unique<PedalEffects>();
    std::vector<float> a = input;
    runInBlocks (*whole, c.type, a, maxBlock, 48000, c.knobs, c.highQuality);

    auto cut = std::make_unique<PedalEffects>();
    std::vector<float> b = input;
    std::mt19937 rng (99u);
    std::uniform_int_distribution<int> size (1, 700);
    for (size_t start = 0; start < b.size();)
    {
        const int n = (int) std::min ((size_t) size (rng), b.size() - start);
        cut->process (c.type, b.data() + start, n, 48000, c.knobs, c.highQuality);
        start += (size_t) n;
    }

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Pedal,
    PedalBlockPartition,
    ::testing::Values (PartitionCase { "Tremolo", TREMOLO, { 0.7f, 0.8f } },
                       PartitionCase { "Compressor", COMPRESSOR, { 0.3f, 0.2f, 0.6f, 0.5f, 0.4f } },
                       PartitionCase { "Fuzz", FUZZ, { 0.4f, 0.3f, 0.6f } },
                       PartitionCase { "Drive", DRIVE, { 0.6f, 0.4f, 0.7f } },
                       PartitionCase { "FuzzHighQuality", FUZZ, { 0.4f, 0.3f, 0.6f }, true },
                       PartitionCase { "DriveHighQuality", DRIVE, { 0.6f, 0.4f, 0.7f }, true },
                       PartitionCase { "Chorus", CHORUS, { 0.5f, 0.9f, 1.0f } },
                       PartitionCase { "Delay", DELAY, { 0.5f, 0.01f, 0.7f } },
                       PartitionCase { "Reverb", REVERB, { 0.3f, 0.9f, 0.8f, 0.5f } }),
    [] (const ::testing::TestParamInfo<PartitionCase>& info) { return std::string (info.param.name); });

//==============================================================================
// Values no parameter can give (the knobs run from 0.001 to 1 and the pedals
// at 44.1 or 48 kHz) must still keep every read and write inside the state:
// the line lengths are clamped to what the lines hold. (Run under the address
// sanitizer, this test also checks that nothing strays.)

TEST (PedalHostileInput, EveryTypeStaysInsideItsState)
{
    const float nan = std::nanf ("");
    const float knobSets[][5] = {
        { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f },
        { 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f },
        { nan, nan, nan, nan, nan },
    };
    auto fx = std::make_unique<PedalEffects>();
    std::vector<float> x ((size_t) maxBlock);
    for (int type = CHORUS; type <= DRIVE; ++type)
        for (const auto& knobs : knobSets)
            for (int sr : { 1, 192000, 10000000 })
                for (int n : { 1, maxBlock })
                {
                    std::fill (x.begin(), x.end(), 0.25f);
                    fx->process (type, x.data(), n, sr, knobs);
                }
    SUCCEED();
}

TEST_F (PedalEffectsTest, DelayHoldsTwoSecondsAtTheWorkingRate)
{
    // 2 s at 48 kHz, the highest rate the pedals run at, is M = 95,999
    // samples: the line holds it whole.
    const int n = 4096;
    std::vector<float> y ((size_t) (96000 + n), 0.0f);
    y[0] = 1.0f;
    const float knobs[3] = { 1.0f, 1.0f, 0.001f };
    runInBlocks (*fx, DELAY, y, n, 48000, knobs);
    EXPECT_EQ (y[95999], 1.0f);
    EXPECT_EQ (y[95998], 0.0f);
}

TEST (PedalSlotState, APedalBuiltForOneTypeCarriesOnlyThatTypesLines)
{
    const PedalEffects delayOnly (DELAY);
    EXPECT_NE (delayOnly.delay, nullptr);
    EXPECT_EQ (delayOnly.reverb, nullptr);
    EXPECT_EQ (delayOnly.chorus, nullptr);

    // A type whose state the object does not hold leaves the samples alone.
    PedalEffects driveOnly (DRIVE);
    std::vector<float> x (64, 0.5f);
    const float knobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    driveOnly.process (REVERB, x.data(), 64, 48000, knobs);
    EXPECT_EQ (x, std::vector<float> (64, 0.5f));
}

//==============================================================================
// Compressor pedal: the shared compressor with the pedal's own state.

TEST_F (PedalEffectsTest, CompressorBelowThresholdSettlesToMakeUpGain)
{
    // Input 0.001: threshold 10^-0.002, about 0.995, above a 0.5 sine; Gain
    // 0.5 gives a make-up of 3.5 once the gain has risen (Release 10 ms). The
    // gain, stored in single precision, stops a few float steps short of 1.
    const int sr = 48000;
    std::vector<float> y ((size_t) sr / 2);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / sr);
    const std::vector<float> in = y;
    const float knobs[5] = { 0.5f, 0.01f, 0.001f, 0.5f, 0.5f };
    runInBlocks (*fx, COMPRESSOR, y, 256, sr, knobs);

    for (size_t i = y.size() - 1000; i < y.size(); ++i)
        ASSERT_NEAR (y[i], in[i] * 3.5f, 1e-4f) << "sample " << i;
}

TEST_F (PedalEffectsTest, CompressorAboveThresholdDividesTheExcessByTheRatio)
{
    // Input 1: threshold 0.01 (-40 dB); Ratio 1: 21; Gain 1: make-up 6. A 0.5
    // sine, 34 dB over, comes out at 0.01 x 50^(1/21) x 6, about 0.072.
    const int sr = 48000;
    std::vector<float> y ((size_t) sr);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / sr);
    const float knobs[5] = { 0.05f, 0.5f, 1.0f, 1.0f, 1.0f };
    runInBlocks (*fx, COMPRESSOR, y, 256, sr, knobs);

    float peak = 0.0f;
    for (size_t i = y.size() - 4800; i < y.size(); ++i)
        peak = std::max (peak, std::abs (y[i]));
    EXPECT_NEAR (peak, 0.01 * std::pow (50.0, 1.0 / 21.0) * 6.0, 0.01);
}
} // namespace
